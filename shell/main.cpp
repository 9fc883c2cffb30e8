// velmora2: the game on the real desktop.
#include <cstdio>
#include <cstring>

#include "platform/sdl/fluid_synth.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_desktop.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/window.h"
#include "shell/log.h"
#include "shell/win_main.h"

namespace {
// Goes to standard error, as it is shown only after an argument that main does not know.
void Usage() {
    std::fputs("usage: velmora2 [--window] [--log]\n"
               "  --window  play in an 800 x 600 window instead of full screen\n"
               "  --log     write the diagnostic log log.txt in the current folder\n",
               stderr);
}
} // namespace

int main(int argc, char** argv) {
    platform::sdl::DesktopOptions options;
    bool log = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            options.windowed = true;
        } else if (std::strcmp(argv[i], "--log") == 0) {
            log = true;
        } else {
            Usage();
            // Leaves before the log is emptied or a backend installed, so a mistyped option
            // changes nothing. Code 2 sets this case apart from a desktop that fails to start,
            // which gives 1.
            return 2;
        }
    }
    if (log) {
        // Done ahead of WinMain, because LogMessage drops messages while logging is off and the
        // start-up steps would be missing.
        ResetLog();
    }
    platform::sdl::InstallMessageBoxes();
    if (!platform::sdl::InstallDesktop(options)) {
        return 1;
    }
    platform::sdl::InstallDisplay();
    platform::sdl::InstallAudio();
    platform::sdl::InstallMusicSynth();
    const int code = WinMain(platform::GetModuleHandleA(nullptr), nullptr, "", platform::SW_SHOWDEFAULT);
    // The backends go only after WinMain has returned: the window's WM_DESTROY handler still
    // releases graphics, input, music and sound.
    platform::sdl::UninstallAudio();
    platform::sdl::UninstallDisplay();
    platform::sdl::UninstallMusicSynth();
    platform::sdl::UninstallDesktop();
    platform::sdl::UninstallMessageBoxes();
    return code;
}
