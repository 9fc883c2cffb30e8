// velmora2 in the browser: the game with the page's backends. Its files are
// packed with the build and appear under /game, where it runs.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "core/game_state.h"
#include "platform/backend/backend.h"
#include "platform/services/window.h"
#include "platform/support/fault.h"
#include "platform/web/web_backend.h"
#include "shell/win_main.h"

namespace {
EM_JS(void, page_game_ended, (int code), { Module.page.gameEnded(code); });
EM_JS(void, page_faults, (char* out, int size), { stringToUTF8(Module.page.faults(), out, size); });
EM_JS(void, page_unknown_fault, (const char* name), { Module.page.unknownFault(UTF8ToString(name)); });

// Every platform operation that can be made to fail, as the scenario runner knows them.
constexpr std::string_view kKnownOperations[] = {
#include "known_operations.inc"
};

bool KnownOperation(std::string_view name) {
    return std::find(std::begin(kKnownOperations), std::end(kKnownOperations), name) !=
           std::end(kKnownOperations);
}

// Arms the next call of each operation the page names (comma-separated) to
// fail; a name no operation answers to is told to the page instead.
void ArmPageFaults() {
    std::array<char, 512> text{};
    page_faults(text.data(), static_cast<int>(text.size()));
    std::string_view rest(text.data());
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const auto name = rest.substr(0, comma);
        if (KnownOperation(name)) {
            platform::InjectFailure(name);
        } else if (!name.empty()) {
            page_unknown_fault(std::string(name).c_str());
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
}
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
    ArmPageFaults();
    int code = 0;
    {
        platform::web::WebBackend page;
        const platform::InstalledBackend installed(page.Contract());
        code = WinMain(platform::GetModuleHandleA(nullptr), nullptr, "", platform::SW_SHOWDEFAULT);
    }
    page_game_ended(code);
    return code;
}
