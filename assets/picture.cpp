#include "picture.h"

#include <algorithm>
#include <stdexcept>

Canvas::Canvas(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create a drawing surface");
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

namespace {

constexpr std::uint32_t kCoverageThreshold = 128;

std::uint8_t Unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

// The display works in 16 bits; a colour that falls into the key's 16-bit
// value would vanish, so it is nudged one green step away.
Rgb AvoidKey(Rgb c) {
    if (c.r >= 248 && c.g <= 3 && c.b >= 248)
        c.g = 4;
    return c;
}

} // namespace

Picture Resolve(const Canvas& canvas) {
    cairo_surface_flush(canvas.surface());
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    Picture picture(canvas.width(), canvas.height());
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a < kCoverageThreshold)
                continue;
            picture.at(x, y) = AvoidKey({Unpremultiply((p >> 16) & 0xff, a),
                                         Unpremultiply((p >> 8) & 0xff, a), Unpremultiply(p & 0xff, a)});
        }
    }
    return picture;
}

Picture DrawStrip(int frameWidth, int frameHeight, int frameCount, const FrameDrawer& draw) {
    Picture strip(frameWidth * frameCount, frameHeight);
    for (int f = 0; f < frameCount; ++f) {
        Canvas canvas(frameWidth, frameHeight);
        cairo_save(canvas.cr());
        draw(canvas.cr(), f);
        cairo_restore(canvas.cr());
        const Picture frame = Resolve(canvas);
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                strip.at(f * frameWidth + x, y) = frame.at(x, y);
    }
    return strip;
}

Picture DrawSingle(int width, int height, const std::function<void(cairo_t*)>& draw) {
    return DrawStrip(width, height, 1, [&](cairo_t* cr, int) { draw(cr); });
}

void PaintPicture(cairo_t* cr, const Picture& picture, double x, double y) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int py = 0; py < picture.height; ++py) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride);
        for (int px = 0; px < picture.width; ++px) {
            const Rgb c = picture.at(px, py);
            row[px] = c == kTransparent
                          ? 0u
                          : 0xff000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_save(cr);
    cairo_set_source_surface(cr, image, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}
