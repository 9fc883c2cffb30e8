/*
 * Keeps a tightly packed copy of the last accepted frame. Open sets the size that Present then
 * insists on, and the readers, PixelAt and the screenshot, work from that copy, even after Close.
 */
#include "platform/headless/headless_display.h"

#include <cstring>
#include <memory>

#include "platform/headless/png_file.h"
#include "platform/pixels/pixel_format.h"

namespace platform::headless {

namespace {
std::unique_ptr<HeadlessDisplay>& Installed() {
    static std::unique_ptr<HeadlessDisplay> display;
    return display;
}
} // namespace

HResult HeadlessDisplay::Open(std::int32_t width, std::int32_t height) {
    // Reopening at the same size keeps the old picture; a new size starts black.
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        front_.assign(static_cast<std::size_t>(width) * height, 0);
    }
    open_ = true;
    return DD_OK;
}

void HeadlessDisplay::Present(const Frame& frame) {
    // A frame of another size is dropped and not counted.
    if (frame.width != width_ || frame.height != height_) {
        return;
    }
    for (std::int32_t y = 0; y < height_; ++y) {
        // Row by row, because the frame's stride may differ from its width while front_ has no
        // gaps.
        std::memcpy(front_.data() + static_cast<std::size_t>(y) * width_,
                    frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride,
                    static_cast<std::size_t>(width_) * sizeof(std::uint16_t));
    }
    ++framesShown_;
}

std::uint16_t HeadlessDisplay::PixelAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return front_[static_cast<std::size_t>(y) * width_ + x];
}

bool HeadlessDisplay::WriteScreenshotPng(const char* path) const {
    // Before the first Open there is no size, so an 800 by 600 picture is written, black because
    // PixelAt returns 0 outside the screen.
    const std::int32_t width = width_ > 0 ? width_ : 800;
    const std::int32_t height = height_ > 0 ? height_ : 600;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::size_t at = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint16_t p = PixelAt(x, y);
            rgb[at++] = static_cast<std::uint8_t>(ExpandRed565(p));
            rgb[at++] = static_cast<std::uint8_t>(ExpandGreen565(p));
            rgb[at++] = static_cast<std::uint8_t>(ExpandBlue565(p));
        }
    }
    return WriteRgbPng(path, width, height, rgb);
}

HeadlessDisplay& InstallDisplay() {
    Installed() = std::make_unique<HeadlessDisplay>();
    SetDisplayOutput(Installed().get());
    return *Installed();
}

void UninstallDisplay() {
    // Detached first, so the output never points at a destroyed display.
    SetDisplayOutput(nullptr);
    Installed().reset();
}

} // namespace platform::headless
