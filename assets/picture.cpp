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

// The classic 8 x 8 ordered-dither matrix: every threshold once, neighbours far apart.
constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// The 8-bit value the display shows for a channel level of `bits` bits: the
// level's bits repeated, as the 16-bit screen expands them.
std::uint32_t Expand(std::uint32_t level, int bits) {
    return (level << (8 - bits)) | (level >> (2 * bits - 8));
}

// One channel taken to a level the 16-bit screen holds exactly, choosing
// between the two levels around it by the matrix, so a gradient becomes a fine
// mix of neighbouring levels instead of bands. Exact levels stay as they are.
std::uint32_t DitherLevel(std::uint32_t v, int bits, int threshold) {
    std::uint32_t level = v >> (8 - bits);
    if (Expand(level, bits) > v)
        --level;
    const std::uint32_t below = Expand(level, bits);
    if (below == v || level + 1 >= (1u << bits))
        return level;
    const std::uint32_t above = Expand(level + 1, bits);
    // pick the upper level when the fraction exceeds the threshold (threshold + 0.5) / 64
    return (v - below) * 128 > (above - below) * static_cast<std::uint32_t>(2 * threshold + 1) ? level + 1
                                                                                               : level;
}

// A colour the 16-bit screen holds exactly. A colour that would fall on the
// key's 16-bit value would vanish, so it is nudged one green level away.
Rgb ToScreenColour(Rgb c, int x, int y) {
    const int threshold = kBayer[y & 7][x & 7];
    const std::uint32_t r = DitherLevel(c.r, 5, threshold);
    std::uint32_t g = DitherLevel(c.g, 6, threshold);
    const std::uint32_t b = DitherLevel(c.b, 5, threshold);
    if (r == 31 && g == 0 && b == 31)
        g = 1;
    return {static_cast<std::uint8_t>(Expand(r, 5)), static_cast<std::uint8_t>(Expand(g, 6)),
            static_cast<std::uint8_t>(Expand(b, 5))};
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
            picture.at(x, y) = ToScreenColour({Unpremultiply((p >> 16) & 0xff, a),
                                               Unpremultiply((p >> 8) & 0xff, a), Unpremultiply(p & 0xff, a)},
                                              x, y);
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
