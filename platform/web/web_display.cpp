#include "platform/web/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/pixels/pixel_format.h"
#include "platform/web/web_audio.h"

namespace platform::web {

namespace {

// Returns at the page's next animation frame (or at once when the tab is hidden).
EM_ASYNC_JS(void, page_next_frame, (), { await Module.page.nextFrame(); });

EM_JS(void, page_open_screen, (int width, int height), { Module.page.openScreen(width, height); });

// Rows [top, bottom) of the picture at `rgba` changed (none when top == bottom).
EM_JS(void, page_draw, (const std::uint32_t* rgba, int width, int height, int top, int bottom),
      { Module.page.draw(HEAPU8.buffer, rgba, width, height, top, bottom); });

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
    return Rgb565ToColorRef(pixel) | 0xFF000000u;
}

HResult WebDisplay::Open(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return DDERR_GENERIC;
    }
    width_ = width;
    height_ = height;
    rgba_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    lastSerial_ = 0;
    CanvasColours();
    page_open_screen(width, height);
    return DD_OK;
}

void WebDisplay::Present(const Frame& frame) {
    if (rgba_.empty() || frame.width != width_ || frame.height != height_) {
        return;
    }
    PumpAudio();
    page_next_frame();
    // Rows the flip says are as in the picture before need no second turn,
    // when that picture is the one held here.
    const bool follows =
        lastSerial_ != 0 && frame.serial == lastSerial_ + 1 && frame.rowsMayDiffer != nullptr;
    lastSerial_ = frame.serial;
    const auto& colours = CanvasColours();
    std::int32_t top = height_;
    std::int32_t bottom = 0;
    for (std::int32_t y = 0; y < height_; ++y) {
        if (follows && frame.rowsMayDiffer[y] == 0) {
            continue;
        }
        top = std::min(top, y);
        bottom = y + 1;
        const std::uint16_t* row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride;
        std::uint32_t* out = rgba_.data() + static_cast<std::ptrdiff_t>(y) * width_;
        for (std::int32_t x = 0; x < width_; ++x) {
            out[x] = colours[row[x]];
        }
    }
    page_draw(rgba_.data(), width_, height_, std::min(top, bottom), bottom);
}

void WebDisplay::Close() {
    rgba_.clear();
    lastSerial_ = 0;
    width_ = height_ = 0;
}

} // namespace platform::web
