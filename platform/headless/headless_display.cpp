#include "platform/headless/headless_display.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/pixels/pixel_format.h"

namespace platform::headless {

namespace {
std::unique_ptr<HeadlessDisplay>& Installed() {
    static std::unique_ptr<HeadlessDisplay> display;
    return display;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

HResult HeadlessDisplay::Open(std::int32_t width, std::int32_t height) {
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        front_.assign(static_cast<std::size_t>(width) * height, 0);
    }
    open_ = true;
    return DD_OK;
}

void HeadlessDisplay::Present(const Frame& frame) {
    if (frame.width != width_ || frame.height != height_) {
        return;
    }
    for (std::int32_t y = 0; y < height_; ++y) {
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
    const std::int32_t width = width_ > 0 ? width_ : 800;
    const std::int32_t height = height_ > 0 ? height_ : 600;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    // libpng reports errors by jumping here; nothing below owns a resource that needs unwinding.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint16_t p = PixelAt(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(ExpandRed565(p));
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(ExpandGreen565(p));
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(ExpandBlue565(p));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
}

HeadlessDisplay& InstallDisplay() {
    Installed() = std::make_unique<HeadlessDisplay>();
    SetDisplayOutput(Installed().get());
    return *Installed();
}

void UninstallDisplay() {
    SetDisplayOutput(nullptr);
    Installed().reset();
}

} // namespace platform::headless
