#pragma once
// Where the diagnostic log file lives: "log.txt" in the working directory,
// unless the program chose another folder before start-up (an installed game
// runs in its read-only data folder and keeps the log where the player is).
#include <string>

namespace platform {

// The path to open for the log; stays valid until the next SetLogFolder.
const char* LogFilePath();

// An empty folder restores "log.txt" in the working directory.
void SetLogFolder(const std::string& folder);

// Claims the log file for this game before it is emptied (see file_claim.h):
// false, with the reason, when another game is writing it or it cannot be
// opened; the game then runs without its log. Held until ReleaseLogFile.
bool ClaimLogFile(std::string* reason);
void ReleaseLogFile();

// The log's writer tells of a line it could not write (errno as the failing
// call left it); said once per log file.
void LogWriteFailed(int error);

} // namespace platform
