#pragma once
// The evening city that every full-screen picture shares.
#include <cairo.h>

#include <cstdint>

struct SkyStyle {
    double horizonY = 580; // where the glow is brightest
    std::uint32_t seed = 7;
    int cloudCount = 6;
};

void PaintEveningSky(cairo_t* cr, double width, const SkyStyle& style);
// Two layers of far towers, kept dim so that bricks in front stay clear.
void PaintFarSkyline(cairo_t* cr, double width, double baseY, std::uint32_t seed);
// A dark panel that lets lettering stand out on the sky.
void PaintPanel(cairo_t* cr, double x, double y, double w, double h);
