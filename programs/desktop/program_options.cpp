/*
 * Turns the command line into a ProgramOptions value and answers the requests that need no game.
 * Parsing reports trouble through `error` and prints nothing, so the caller has to look at `error`
 * before it passes the options to AnswerWithoutGame, which does not check it.
 */
#include "programs/desktop/program_options.h"

#include <cstdio>
#include <string_view>

namespace desktop {

ProgramOptions ParseProgramOptions(int argc, const char* const* argv) {
    ProgramOptions options;
    // Starts past the program name and stops at the first error, so that the message names the
    // earliest bad argument and later ones go unread.
    for (int i = 1; i < argc && options.error.empty(); ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--window") {
            options.windowed = true;
        } else if (arg == "--fullscreen") {
            options.windowed = false;
        } else if (arg == "--log") {
            options.log = true;
        } else if (arg == "--record" || arg == "--replay") {
            // Both a missing file name and an empty one are refused here; an empty string in
            // `record` or `replay` means that the option was not given.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                options.error = std::string(arg) + " needs a file";
                // Consumes the file name as well, so the loop does not read it as an option: in
                // "--record a.txt --log" the next argument looked at is "--log".
                break;
            }
            (arg == "--record" ? options.record : options.replay) = argv[++i];
        } else {
            options.error = "unknown argument " + std::string(arg);
        }
    }
    // Checked after the loop, so the order of the two options makes no difference. An earlier
    // error is kept.
    if (options.error.empty() && !options.record.empty() && !options.replay.empty()) {
        options.error = "--record and --replay cannot go together";
    }
    return options;
}

const char* UsageText() {
    return "usage: velmora2 [--window | --fullscreen] [--log] [--help] [--version]\n"
           "                [--record FILE | --replay FILE]\n"
           "  --window      play in a resizable window (800 x 600 to start with)\n"
           "  --fullscreen  play on the whole screen (the default)\n"
           "  --log         write the diagnostic log log.txt into the folder velmora2 was\n"
           "                started from, or into $XDG_STATE_HOME/velmora2/ (by default\n"
           "                ~/.local/state/velmora2/) when that folder is not writable\n"
           "  --record FILE write the session into FILE as a script that velmora2-sim\n"
           "                replays, and its end state into FILE.json when the game ends\n"
           "  --replay FILE play a recording to watch, with its sound and music; the\n"
           "                keyboard is not read, Esc ends the replay\n"
           "  --help        show this text and stop\n"
           "  --version     show the version and stop\n"
           "Alt+Enter switches between full screen and a window while the game runs.\n"
           "The pictures, sounds and songs are read from DATA/, SOUND/ and MUSIC/ next to\n"
           "the program, else from the installed data folder (share/velmora2).\n";
}

std::optional<int> AnswerWithoutGame(const ProgramOptions& options, const char* version) {
    // Help wins when both help and version are asked for. It goes to standard output, being the
    // answer and not an error.
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("velmora2 %s\n", version);
        return 0;
    }
    return std::nullopt;
}

} // namespace desktop
