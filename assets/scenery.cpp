#include "scenery.h"

#include <algorithm>
#include <cmath>

#include "drawing.h"

namespace {

void PaintStars(cairo_t* cr, double width, double bottom, Rng& rng) {
    for (int i = 0; i < 90; ++i) {
        const double x = rng.Range(0, width);
        const double y = rng.Range(0, bottom) * rng.Uniform();
        const double r = rng.Range(0.5, 1.3);
        SetColour(cr, Mix(0xfff6e0, 0xc8d4ff, rng.Uniform()), rng.Range(0.35, 0.9) * (1 - y / bottom));
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void PaintMoon(cairo_t* cr, double x, double y) {
    cairo_pattern_t* halo = cairo_pattern_create_radial(x, y, 10, x, y, 70);
    AddStop(halo, 0, 0xfff2d0, 0.35);
    AddStop(halo, 1, 0xfff2d0, 0);
    cairo_set_source(cr, halo);
    cairo_arc(cr, x, y, 70, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);
    SetColour(cr, 0xfff1cf);
    cairo_arc(cr, x, y, 18, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColour(cr, 0xe9d9b0, 0.8);
    cairo_arc(cr, x - 5, y - 4, 4, 0, 2 * M_PI);
    cairo_arc(cr, x + 6, y + 5, 3, 0, 2 * M_PI);
    cairo_fill(cr);
}

// A long soft cloud bank, lit from below by the sunset. The puffs are first
// merged into one shape, so their overlaps leave no rings.
void PaintCloud(cairo_t* cr, double cx, double cy, double length, double glow, Rng& rng) {
    const int puffs = static_cast<int>(length / 18) + 3;
    for (int pass = 0; pass < 2; ++pass) {
        Rng local = rng;
        cairo_push_group(cr);
        SetColour(cr, 0xffffff);
        double top = cy, bottom = cy;
        for (int i = 0; i < puffs; ++i) {
            const double t = static_cast<double>(i) / (puffs - 1);
            const double x = cx - length / 2 + t * length + local.Range(-6, 6);
            const double bulge = std::sin(t * M_PI);
            const double r = (10 + 16 * bulge * local.Range(0.7, 1.1)) * (pass ? 0.75 : 1.0);
            const double y = cy - bulge * 8 + local.Range(-3, 3) - pass * 3;
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            cairo_fill(cr);
            top = std::min(top, y - r);
            bottom = std::max(bottom, y + r);
        }
        cairo_pattern_t* shape = cairo_pop_group(cr);
        cairo_pattern_t* light = cairo_pattern_create_linear(0, top, 0, bottom);
        if (pass == 0) {
            AddStop(light, 0, 0x584c88, 0.6);
            AddStop(light, 1, Mix(0x6a4a7c, 0xe08a6a, glow), 0.6);
        } else {
            AddStop(light, 0, 0x6c5c9a, 0.0);
            AddStop(light, 0.6, Mix(0x7a5a88, 0xf3a27a, glow), 0.35);
            AddStop(light, 1, Mix(0x7a5a88, 0xffc08a, glow), 0.5);
        }
        cairo_set_source(cr, light);
        cairo_mask(cr, shape);
        cairo_pattern_destroy(light);
        cairo_pattern_destroy(shape);
    }
    rng.Next();
}

} // namespace

void PaintEveningSky(cairo_t* cr, double width, const SkyStyle& style) {
    const double h = style.horizonY;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    AddStop(sky, 0.00, 0x141a3c);
    AddStop(sky, 0.35, 0x262a5c);
    AddStop(sky, 0.62, 0x4a3a72);
    AddStop(sky, 0.80, 0x7e4a76);
    AddStop(sky, 0.92, 0xc0666a);
    AddStop(sky, 1.00, 0xe8935e);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, width, 600);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);

    Rng rng(style.seed);
    PaintStars(cr, width, h * 0.55, rng);
    PaintMoon(cr, width * 0.82, h * 0.13);
    // clouds keep above the far towers: one that slipped behind them would end
    // in a hard vertical edge
    for (int i = 0; i < style.cloudCount; ++i) {
        const double y = h * (0.16 + 0.4 * (i + rng.Uniform() * 0.6) / style.cloudCount);
        const double x = rng.Range(0, width);
        const double length = rng.Range(110, 230);
        PaintCloud(cr, x, y, length, y / h, rng);
    }
}

void PaintFarSkyline(cairo_t* cr, double width, double baseY, std::uint32_t seed) {
    Rng rng(seed);
    const std::uint32_t layers[2] = {0x59406f, 0x3a2d56};
    for (int layer = 0; layer < 2; ++layer) {
        double x = -rng.Range(0, 20);
        while (x < width) {
            const double w = rng.Range(24, 60);
            const double top = baseY - rng.Range(layer == 0 ? 90 : 40, layer == 0 ? 200 : 130);
            SetColour(cr, layers[layer]);
            cairo_rectangle(cr, x, top, w, baseY - top + 1);
            cairo_fill(cr);
            if (rng.Uniform() < 0.3) { // a spire or antenna
                cairo_rectangle(cr, x + w / 2 - 1, top - 14, 2, 14);
                cairo_fill(cr);
            }
            if (layer == 1) {
                for (double wy = top + 6; wy < baseY - 6; wy += 9)
                    for (double wx = x + 4; wx < x + w - 5; wx += 8)
                        if (rng.Uniform() < 0.16) {
                            SetColour(cr, 0xd9b060, 0.45);
                            cairo_rectangle(cr, wx, wy, 3, 4);
                            cairo_fill(cr);
                        }
            }
            x += w + rng.Range(-4, 10);
        }
    }
    cairo_pattern_t* haze = cairo_pattern_create_linear(0, baseY - 120, 0, baseY);
    AddStop(haze, 0, 0xe8935e, 0);
    AddStop(haze, 1, 0xe8935e, 0.18);
    cairo_set_source(cr, haze);
    cairo_rectangle(cr, 0, baseY - 120, width, 120);
    cairo_fill(cr);
    cairo_pattern_destroy(haze);
}

void PaintPanel(cairo_t* cr, double x, double y, double w, double h) {
    RoundedRectangle(cr, x, y, w, h, 12);
    SetColour(cr, 0x0c0e22, 0.62);
    cairo_fill_preserve(cr);
    SetColour(cr, 0xf2c46a, 0.55);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}
