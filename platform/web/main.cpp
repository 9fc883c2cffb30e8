// velmora2 in the browser: the game with the page's backends. Its files are
// packed with the build and appear under /game, where it runs.
#include <emscripten.h>
#include <unistd.h>

#include "core/game_state.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_clock.h"
#include "platform/web/web_desktop.h"
#include "platform/web/web_display.h"
#include "platform/web/web_message_box.h"
#include "platform/web/web_music.h"
#include "platform/window.h"
#include "shell/win_main.h"

namespace {
EM_JS(void, page_game_ended, (int code), { Module.page.gameEnded(code); });
} // namespace

// What the page shows of the game to a test or a curious player.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora2_game_state(std::int32_t* out) {
    out[0] = gameState;
    out[1] = level;
    out[2] = bombRequested;
    out[3] = bombFalling;
    out[4] = crashed;
    out[5] = levelComplete;
    out[6] = menuSelection;
    out[7] = planeWrecked;
}

int main() {
    if (::chdir("/game") != 0) {
        return 1;
    }
    platform::web::InstallClock();
    platform::web::InstallMessageBoxes();
    platform::web::InstallDesktop();
    platform::web::InstallDisplay();
    platform::web::InstallAudio();
    platform::web::InstallMusicSynth();
    const int code = WinMain(platform::GetModuleHandleA(nullptr), nullptr, "", platform::SW_SHOWDEFAULT);
    platform::web::UninstallAudio();
    platform::web::UninstallDisplay();
    platform::web::UninstallMusicSynth();
    platform::web::UninstallDesktop();
    platform::web::UninstallMessageBoxes();
    platform::web::UninstallClock();
    page_game_ended(code);
    return code;
}
