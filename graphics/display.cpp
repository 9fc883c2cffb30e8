/*
 * Sets up the full-screen DirectDraw display with one picture surface for each sprite slot, and
 * takes it down again. InitGraphics creates the display object, claims the screen, sets the mode
 * and then calls CreateSurfaces, stopping at the first failure. The order matters: the mode change
 * and the flip chain need exclusive access, and the surfaces take their pixel format from the
 * mode. ReleaseGraphics also copes with a partly finished setup, since it skips null pointers.
 */
#include "graphics/display.h"

#include <cstdint>

#include "core/sprites.h"
#include "graphics/bitmap.h"
#include "platform/support/text.h"
#include "shell/error_box.h"
#include "shell/log.h"

using namespace platform;
using namespace platform::literals;

// Null means there is no display to release; ReleaseGraphics tests this before anything else.
DirectDraw* directDraw = nullptr;
DirectDrawSurface* primarySurface = nullptr;
DirectDrawSurface* backBuffer = nullptr;
DirectDrawClipper* clipper = nullptr;

namespace {
// ColorRef stores red in the low byte, but magenta has equal red and blue, so either byte order
// gives the same value.
constexpr ColorRef kTransparent = 0xFF00FF;

// A picture narrower than its frames side by side, or lower than one frame,
// would make every blit of the slot fail and the screen stand still.
bool HoldsEveryFrame(DirectDrawSurface* surface, const Sprite& sprite) {
    SurfaceDesc desc;
    desc.flags = DDSD_HEIGHT | DDSD_WIDTH;
    // A surface that cannot be described counts as large enough, so only a measured misfit rejects
    // a picture.
    if (surface->GetSurfaceDesc(&desc) != DD_OK) {
        return true;
    }
    // The 64-bit product cannot overflow. The plane needs 80 * 20 = 1600 px of width but only 25
    // px of height, as its frames lie in one row.
    const std::int64_t needed = std::int64_t{sprite.width} * sprite.frameCount;
    return desc.width >= needed && desc.height >= sprite.height;
}
} // namespace

HResult InitGraphics(WindowHandle window) {
    HResult result = DirectDrawCreateEx(&directDraw);
    if (result != DD_OK) {
        return FatalError(window, result, "DirectDrawCreateEx FAILED");
    }
    LogMessage("%s", "Создан главный DirectDraw объект"_cp1251);

    result = directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (result != DD_OK) {
        return FatalError(window, result, "SetCooperativeLevel FAILED");
    }
    LogMessage("%s", "Устанавливлен экслюзивный режим"_cp1251);

    result = directDraw->SetDisplayMode(800, 600, 16, 0, 0);
    if (result != DD_OK) {
        return FatalError(window, result, "SetDisplayMode FAILED");
    }
    LogMessage("%s %d %d %d", "Устанавлен видеорежим"_cp1251, 800, 600, 16);

    result = CreateSurfaces(window);
    if (result != DD_OK) {
        return FatalError(window, result, "CreateSurface FAILED");
    }
    LogMessage("%s", "Создание графических поверхностей и графических объектов завершено"_cp1251);
    return 0;
}

HResult CreateSurfaces(WindowHandle window) {
    SurfaceDesc desc;
    // No width or height is given, because a primary surface takes its size from the display mode.
    desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    HResult result = directDraw->CreateSurface(desc, &primarySurface);
    if (result != DD_OK) {
        return FatalError(window, result, "CreatePrimarySurface FAILED");
    }

    SurfaceCaps caps;
    caps.caps = DDSCAPS_BACKBUFFER;
    // The back buffer was created together with the primary surface as part of the flip chain, so
    // it is fetched here, not created.
    result = primarySurface->GetAttachedSurface(caps, &backBuffer);
    if (result != DD_OK) {
        return FatalError(window, result, "GetAttachedSurface FAILED");
    }

    result = directDraw->CreateClipper(0, &clipper);
    if (result != DD_OK) {
        return FatalError(window, result, "Create Clipper FAILED");
    }
    result = clipper->SetHWnd(0, window);
    if (result != DD_OK) {
        return result;
    }
    // With a clipper, Blt trims a picture that hangs over the screen edge, such as the plane
    // entering from x -80, instead of refusing it.
    result = backBuffer->SetClipper(clipper);
    if (result != DD_OK) {
        return FatalError(window, result, "Set Clipper FAILED");
    }

    // Has to come before the loop, which reads the file names and stores the surfaces this call
    // would clear.
    InitSprites();
    for (int slot = 0; slot < kSpriteCount; ++slot) {
        sprites[slot].surface = DDLoadBitmap(directDraw, sprites[slot].fileName, 0, 0);
        if (sprites[slot].surface != nullptr && !HoldsEveryFrame(sprites[slot].surface, sprites[slot])) {
            sprites[slot].surface->Release();
            // A picture that is too small becomes null like one that failed to load, so the test
            // below handles both.
            sprites[slot].surface = nullptr;
        }
        if (sprites[slot].surface == nullptr) {
            return FatalError(window, E_FAIL, "DDLoadBitmap FAILED");
        }
        DDSetSurfaceKey(sprites[slot].surface, kTransparent);
    }
    return 0;
}

void ReleaseGraphics() {
    if (directDraw == nullptr) {
        return;
    }
    // Sprite surfaces go before the display object that created them. Slots that were not loaded
    // are null and skipped.
    for (Sprite& sprite : sprites) {
        if (sprite.surface != nullptr) {
            sprite.surface->Release();
            sprite.surface = nullptr;
        }
    }
    directDraw->Release();
    // Makes a second call return at once.
    directDraw = nullptr;
    // Releasing the display object freed the flip chain and the clipper with it.
    primarySurface = nullptr;
    backBuffer = nullptr;
    clipper = nullptr;
}
