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

} // namespace platform
