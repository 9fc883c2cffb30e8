/*
 * Builds each frame in the back buffer and shows it by flipping the chain. DrawScene walks the
 * sprite slots in index order, so a later slot covers an earlier one, and BlitSprite either draws
 * a picture or ends the frame with a result. A lost surface met in a blit or in the flip leads to
 * RestoreSurfaces, and that frame is dropped, not drawn again. The sprite table, the city grid and
 * the display's surfaces are shared state and must be set up before the first call.
 */
#include "graphics/scene.h"

#include "core/city.h"
#include "core/game_state.h"
#include "core/sprites.h"
#include "graphics/bitmap.h"
#include "graphics/display.h"
#include "platform/support/text.h"
#include "shell/log.h"

using namespace platform;
using namespace platform::literals;

namespace {

// The slot whose surface draws each brick type 1 to 7; 0 is an empty cell.
constexpr SpriteSlot kBrickSlot[8] = {SLOT_BRICK,  SLOT_BRICK,  SLOT_BRICK2, SLOT_BRICK3,
                                      SLOT_BRICK4, SLOT_BRICK5, SLOT_BRICK6, SLOT_BRICK7};

// EndFrame does not always mean failure: after a good restore the result it comes with is DD_OK.
enum class BlitOutcome { Drawn, EndFrame };

// Draws the current frame of `place` with `surface`; on anything but success
// the frame ends with `*result`.
BlitOutcome BlitSprite(const Sprite& place, DirectDrawSurface* surface, HResult* result) {
    Rect source;
    Rect dest;
    // Frames lie side by side in one strip, right edge exclusive: at width 40, frame 2 covers
    // columns 80 to 119.
    SetRect(&source, place.frame * place.width, 0, (place.frame + 1) * place.width, place.height);
    SetRect(&dest, place.x, place.y, place.x + place.width, place.y + place.height);
    for (;;) {
        const HResult r = backBuffer->Blt(&dest, surface, &source, DDBLT_WAIT | DDBLT_KEYSRC);
        if (r == DD_OK) {
            return BlitOutcome::Drawn;
        }
        if (r == DDERR_SURFACELOST) {
            *result = RestoreSurfaces();
            return BlitOutcome::EndFrame;
        }
        if (r != DDERR_WASSTILLDRAWING) {
            *result = r;
            return BlitOutcome::EndFrame;
        }
    }
}

} // namespace

HResult DrawScene() {
    LogMessage("%s ", "начало вывода спрайтов"_cp1251);
    HResult result = DD_OK;
    for (int slot = 0; slot < kSpriteCount; ++slot) {
        if (slot == SLOT_BRICK && gameState == STATE_PLAYING) {
            // The brick slot lends its size and frame to the whole city; only the surface changes
            // with the type.
            Sprite& brick = sprites[SLOT_BRICK];
            for (int col = 0; col < kCityColumns; ++col) {
                for (int row = 0; row < kCityRows; ++row) {
                    const std::int32_t type = cityGrid[col][row];
                    if (type < 1 || type > 7) {
                        continue;
                    }
                    // Cells are 40 pixels square and start 100 pixels down: column 3, row 2 lands
                    // at (120, 180).
                    brick.x = 40 * col;
                    brick.y = 40 * row + 100;
                    if (BlitSprite(brick, sprites[kBrickSlot[type]].surface, &result) ==
                        BlitOutcome::EndFrame) {
                        return result;
                    }
                }
            }
        } else if (sprites[slot].visible) {
            if (sprites[slot].animated) {
                AdvanceAnimation(slot);
            }
            if (BlitSprite(sprites[slot], sprites[slot].surface, &result) == BlitOutcome::EndFrame) {
                return result;
            }
        }
    }
    return FlipScreen();
}

HResult FlipScreen() {
    for (;;) {
        const HResult r = primarySurface->Flip(nullptr, 0);
        if (r == DD_OK) {
            return DD_OK;
        }
        if (r == DDERR_SURFACELOST) {
            return RestoreSurfaces();
        }
        if (r != DDERR_WASSTILLDRAWING) {
            return r;
        }
    }
}

HResult RestoreSurfaces() {
    HResult result = primarySurface->Restore();
    if (result != DD_OK) {
        return result;
    }
    for (Sprite& sprite : sprites) {
        result = sprite.surface->Restore();
        // Restore gives back the memory but not the picture, so the bitmap is loaded again from
        // its file.
        if (result == DD_OK) {
            DDRestoreBitmap(sprite.surface, sprite.fileName);
        }
    }
    return result;
}
