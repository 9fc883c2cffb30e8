#pragma once
// The command line of the desktop game.
#include <optional>
#include <string>

namespace desktop {

struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool windowed = false; // an 800 x 600 resizable window instead of full screen
    bool log = false;
    std::string record; // --record FILE: the session is written to FILE as a scenario script
    std::string replay; // --replay FILE: a recording plays instead of the player
    std::string error;  // set when the command line cannot be used
};

// Reads argv[1..argc); the last of --window and --fullscreen wins.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv);

// The usage text shown by --help and after a wrong argument.
const char* UsageText();

// What the options ask for instead of a game: the usage or the program's
// `version` printed, and the code to exit with; nothing when the game starts.
std::optional<int> AnswerWithoutGame(const ProgramOptions& options, const char* version);

} // namespace desktop
