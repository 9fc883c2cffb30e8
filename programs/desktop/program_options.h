#pragma once
// The command line of the desktop game.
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

} // namespace desktop
