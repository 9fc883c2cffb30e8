#pragma once
// A finished bitmap as the game will load it: 24-bit colours that the 16-bit
// screen holds exactly, magenta where transparent.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kTransparent{255, 0, 255};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // top-down rows

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kTransparent) {}
    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// An ARGB drawing surface with its cairo context, owned together.
class Canvas {
  public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Turns the drawing into key-coloured pixels: a pixel is opaque when at least
// half covered, and then takes its own colour at full strength, so edges never
// carry a tint of the key colour or of anything dark. Opaque colours are
// dithered to colours the 16-bit screen shows exactly, before the key goes in.
Picture Resolve(const Canvas& canvas);

// Draws frameCount frames of frameWidth x frameHeight side by side; draw gets
// a fresh transparent canvas and the frame number.
using FrameDrawer = std::function<void(cairo_t*, int frame)>;
Picture DrawStrip(int frameWidth, int frameHeight, int frameCount, const FrameDrawer& draw);
Picture DrawSingle(int width, int height, const std::function<void(cairo_t*)>& draw);

// Paints a finished picture onto a cairo context, key colour left out.
void PaintPicture(cairo_t* cr, const Picture& picture, double x, double y);
