/*
 * Shows the game's 16-bit frames on the page's canvas. Open sizes a 32-bit copy of the picture;
 * each Present pumps the audio, waits for the animation frame, converts the changed bands into
 * that copy and has the page draw them. The copy persists between frames, so unchanged pixels need
 * no work.
 */
#include "platform/web/web_display.h"

#include <emscripten.h>

#include <array>
#include <cstddef>

#include "platform/pixels/pixel_format.h"
#include "platform/web/web_audio.h"

namespace platform::web {

namespace {

// Returns at the page's next animation frame (or at once when the tab is hidden).
EM_ASYNC_JS(void, page_next_frame, (), { await Module.page.nextFrame(); });

EM_JS(void, page_open_screen, (int width, int height), { Module.page.openScreen(width, height); });

// The picture at `rgba` changed in `count` bands at `bands`, each four
// 32-bit words: its rows [top, bottom) and columns [left, right).
EM_JS(void, page_draw,
      (const std::uint32_t* rgba, int width, int height, const std::int32_t* bands, int count),
      { Module.page.draw(HEAPU8.buffer, rgba, width, height, HEAP32, bands >> 2, count); });

// Present passes the bands as plain 32-bit words, so a reordered or widened field must stop the
// build.
static_assert(sizeof(FrameChanges::Band) == 4 * sizeof(std::int32_t) &&
                  offsetof(FrameChanges::Band, top) == 0 && offsetof(FrameChanges::Band, bottom) == 4 &&
                  offsetof(FrameChanges::Band, left) == 8 && offsetof(FrameChanges::Band, right) == 12,
              "the page reads a band as top, bottom, left, right");

// One entry for each 16-bit pixel value, 256 KiB in all, built on the first call.
const std::array<std::uint32_t, 65536>& CanvasColours() {
    static const auto table = [] {
        std::array<std::uint32_t, 65536> t{};
        for (std::uint32_t p = 0; p < t.size(); ++p) {
            t[p] = Rgb565ToCanvas(static_cast<std::uint16_t>(p));
        }
        return t;
    }();
    return table;
}

} // namespace

std::uint32_t Rgb565ToCanvas(std::uint16_t pixel) {
    // The top byte is the alpha, set to opaque.
    return Rgb565ToColorRef(pixel) | 0xFF000000u;
}

HResult WebDisplay::Open(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return DDERR_GENERIC;
    }
    width_ = width;
    height_ = height;
    rgba_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    // The copy has just been blanked, so a comparison with the previously shown picture would no
    // longer describe it.
    changes_.Forget();
    // Builds the table now rather than during the first Present.
    CanvasColours();
    page_open_screen(width, height);
    return DD_OK;
}

void WebDisplay::Present(const Frame& frame) {
    // Covers a closed display, and a frame of another size, whose bands could reach outside rgba_.
    if (rgba_.empty() || frame.width != width_ || frame.height != height_) {
        return;
    }
    // Mixed before the wait, since the game's thread does no mixing while it is suspended there.
    PumpAudio();
    page_next_frame();
    // Only the pixels that changed since the picture before are turned and put.
    const auto bands = changes_.Update(frame);
    const auto& colours = CanvasColours();
    for (const auto& band : bands) {
        for (std::int32_t y = band.top; y < band.bottom; ++y) {
            // The stride counts pixels, not bytes, and may differ from the width; rows of rgba_
            // are packed at width_.
            const std::uint16_t* row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride;
            std::uint32_t* out = rgba_.data() + static_cast<std::ptrdiff_t>(y) * width_;
            for (std::int32_t x = band.left; x < band.right; ++x) {
                out[x] = colours[row[x]];
            }
        }
    }
    page_draw(rgba_.data(), width_, height_, reinterpret_cast<const std::int32_t*>(bands.data()),
              static_cast<int>(bands.size()));
}

void WebDisplay::Close() {
    // An empty copy makes Present do nothing until the next Open.
    rgba_.clear();
    changes_.Forget();
    width_ = height_ = 0;
}

} // namespace platform::web
