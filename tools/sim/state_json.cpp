/*
 * Writes the game's global state as hand-formatted JSON: single values first, then the sprites,
 * then the city grid. The text goes through a buffered stream whose errors are checked once at the
 * end, so success is reported only after both the flush and the close have worked.
 */
#include "tools/sim/state_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/audio_cues.h"
#include "core/city.h"
#include "core/game_state.h"
#include "core/sprites.h"

namespace sim {

bool WriteStateJson(const std::string& path, std::string* reason) {
    // Opening with "w" empties an existing file at once, so its earlier contents are lost even if
    // the writing fails later.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        if (reason) {
            *reason = std::strerror(errno);
        }
        return false;
    }
    std::fprintf(f, "{\n");
    // Ends each line with a comma, so something must always follow the last field; the sprites
    // array does.
    auto field = [f](const char* name, long long value) {
        std::fprintf(f, "  \"%s\": %lld,\n", name, value);
    };
    field("gameState", gameState);
    field("level", level);
    field("levelIntroPending", levelIntroPending);
    field("crashed", crashed);
    field("levelComplete", levelComplete);
    field("bombRequested", bombRequested);
    field("bombFalling", bombFalling);
    field("planeWrecked", planeWrecked);
    field("menuSelection", menuSelection);
    field("optionsSelection", optionsSelection);
    field("soundOn", soundOn);
    field("musicOn", musicOn);
    field("groundBlastIndex", groundBlastIndex);
    field("frameDeltaMs", frameDeltaMs);
    std::fprintf(f, "  \"sprites\": [\n");
    for (int i = 0; i < 32; ++i) {
        const Sprite& s = sprites[i];
        std::fprintf(f, "    {\"x\": %d, \"y\": %d, \"frame\": %d, \"visible\": %d, \"finished\": %d}%s\n",
                     s.x, s.y, s.frame, s.visible, s.finished, i < 31 ? "," : "");
    }
    std::fprintf(f, "  ],\n  \"cityGrid\": [\n");
    // The outer array runs over the first index of cityGrid: 20 lists of 12 cells, not 12 rows of
    // 20.
    for (int c = 0; c < 20; ++c) {
        std::fprintf(f, "    [");
        for (int r = 0; r < 12; ++r) {
            std::fprintf(f, "%d%s", cityGrid[c][r], r < 11 ? ", " : "");
        }
        std::fprintf(f, "]%s\n", c < 19 ? "," : "");
    }
    std::fprintf(f, "  ]\n}\n");
    // Buffered writes fail where they are flushed: at the latest when closing.
    const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
    // Saved now because fclose may change errno.
    const int writeError = errno;
    // Closes even after a failed write, so the stream is released on both paths.
    const bool closed = std::fclose(f) == 0;
    if (written && closed) {
        return true;
    }
    if (reason) {
        *reason = std::strerror(closed ? writeError : errno);
    }
    std::remove(path.c_str()); // half an end state would compare as another one
    return false;
}

} // namespace sim
