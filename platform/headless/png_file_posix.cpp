/*
 * Writes the picture through libpng, row by row, straight into the open file. A failure on the way
 * returns false but may leave a partial file behind.
 */
#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/headless/png_file.h"

namespace platform::headless {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

bool WriteRgbPng(const char* path, std::int32_t width, std::int32_t height,
                 const std::vector<std::uint8_t>& rgb) {
    // Closes the file on every return path.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        return false;
    }
    // With no handlers given, libpng uses its own, which jump to the setjmp point below on an
    // error.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping here; nothing below owns a resource that needs unwinding.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        // Also reached with a null info, which libpng accepts here.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < height; ++y) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail only now, when they go to the disk.
    return std::fflush(file.get()) == 0;
}

} // namespace platform::headless
