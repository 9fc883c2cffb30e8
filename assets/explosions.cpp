#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing.h"
#include "pictures.h"

namespace {

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Fire cools from white through yellow, orange and red into smoke.
std::uint32_t HeatColour(double heat) {
    struct Stop {
        double at;
        std::uint32_t colour;
    };
    static constexpr Stop kStops[] = {{0.00, 0x5e5664}, {0.18, 0x6a4a4c}, {0.32, 0xa8301c}, {0.50, 0xf06a18},
                                      {0.72, 0xffb830}, {0.90, 0xfff0a0}, {1.00, 0xffffff}};
    for (std::size_t i = 1; i < std::size(kStops); ++i)
        if (heat <= kStops[i].at)
            return Mix(kStops[i - 1].colour, kStops[i].colour,
                       (heat - kStops[i - 1].at) / (kStops[i].at - kStops[i - 1].at));
    return kStops[std::size(kStops) - 1].colour;
}

void PaintBall(cairo_t* cr, double x, double y, double r, std::uint32_t inner, std::uint32_t outer) {
    if (r <= 0.2)
        return;
    cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.35, r * 0.1, x, y, r);
    AddStop(p, 0, inner);
    AddStop(p, 1, outer);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void PaintStarBurst(cairo_t* cr, double x, double y, double r, int rays, double turn, std::uint32_t colour) {
    cairo_new_path(cr);
    for (int i = 0; i < rays * 2; ++i) {
        const double a = turn + i * M_PI / rays;
        const double d = i % 2 ? r * 0.38 : r;
        i ? cairo_line_to(cr, x + d * std::cos(a), y + d * std::sin(a))
          : cairo_move_to(cr, x + d * std::cos(a), y + d * std::sin(a));
    }
    cairo_close_path(cr);
    SetColour(cr, colour);
    cairo_fill(cr);
}

struct Puff {
    double angle, speed, size, rise, warmth;
};

constexpr int kBlastFrames = 24;
constexpr double kBlastX = 50;
constexpr double kBlastY = 54;

void PaintBlastFrame(cairo_t* cr, int frame, const std::vector<Puff>& puffs) {
    const double t = frame / double(kBlastFrames - 1);
    // puffs: coolest first, so the hot core stays in front
    struct Drawn {
        double heat, x, y, r;
    };
    std::vector<Drawn> drawn;
    for (const Puff& p : puffs) {
        const double spread = 30 * p.speed * (1 - std::exp(-7 * t));
        const double x = kBlastX + std::cos(p.angle) * spread;
        const double y = kBlastY + std::sin(p.angle) * spread * 0.75 - p.rise * 40 * t * t;
        const double grow = p.size * (5 + 15 * (1 - std::exp(-6 * t)));
        const double fade = t < 0.62 ? 1.0 : std::pow(Clamp01(1 - (t - 0.62) / 0.36), 0.8);
        const double heat = Clamp01(1.1 - 1.35 * t + p.warmth);
        drawn.push_back({heat, x, y, grow * fade});
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const Drawn& a, const Drawn& b) { return a.heat < b.heat; });
    // a dark rim around the whole cloud first, then the puffs, then their lit tops
    for (const Drawn& d : drawn)
        if (d.r > 0.8)
            PaintBall(cr, d.x, d.y, d.r + std::min(1.6, d.r * 0.4), 0x2a1c20, 0x2a1c20);
    for (const Drawn& d : drawn) {
        const std::uint32_t body = HeatColour(d.heat);
        const bool smoke = d.heat < 0.25;
        PaintBall(cr, d.x, d.y, d.r,
                  smoke ? Mix(body, 0xd0c8d0, 0.3) : HeatColour(std::min(1.0, d.heat + 0.15)),
                  smoke ? Mix(body, 0x201820, 0.35) : HeatColour(d.heat * 0.75));
    }
    for (const Drawn& d : drawn)
        if (d.r > 3)
            PaintBall(cr, d.x - d.r * 0.3, d.y - d.r * 0.35, d.r * 0.38,
                      d.heat < 0.25 ? Mix(HeatColour(d.heat), 0xe8e0e8, 0.45)
                                    : HeatColour(std::min(1.0, d.heat + 0.3)),
                      d.heat < 0.25 ? Mix(HeatColour(d.heat), 0xe8e0e8, 0.2)
                                    : HeatColour(std::min(1.0, d.heat + 0.1)));

    if (frame <= 4) { // the first flash
        const double r = 12 + 7 * frame;
        PaintStarBurst(cr, kBlastX, kBlastY, r, 8, frame * 0.2, 0xffd040);
        PaintStarBurst(cr, kBlastX, kBlastY, r * 0.7, 8, frame * 0.2 + 0.39, 0xfff4c0);
        PaintBall(cr, kBlastX, kBlastY, r * 0.35, 0xffffff, 0xfff4c0);
    }
    if (frame >= 1 && frame <= 12) { // sparks thrown out
        Rng rng(77);
        const double s = frame / 12.0;
        for (int i = 0; i < 12; ++i) {
            const double a = -M_PI * rng.Range(0.05, 0.95);
            const double v = rng.Range(26, 46);
            const double x = kBlastX + std::cos(a) * v * s;
            const double y = kBlastY + std::sin(a) * v * s + 30 * s * s;
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            SetColour(cr, HeatColour(1 - s * 0.6));
            cairo_set_line_width(cr, 2.2 * (1 - s) + 0.9);
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x - std::cos(a) * 5, y - std::sin(a) * 5 - 2 * s);
            cairo_stroke(cr);
        }
    }
}

constexpr int kBreakFrames = 15;
constexpr double kBreakX = 45;
constexpr double kBreakY = 46;

void PaintChunk(cairo_t* cr, double x, double y, double size, double turn, std::uint32_t colour) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, turn);
    cairo_rectangle(cr, -size / 2, -size * 0.35, size, size * 0.7);
    SetColour(cr, 0x22140e);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke_preserve(cr);
    SetColour(cr, colour);
    cairo_fill(cr);
    SetColour(cr, Mix(colour, 0xffffff, 0.3));
    cairo_rectangle(cr, -size / 2, -size * 0.35, size, 1);
    cairo_fill(cr);
    cairo_restore(cr);
}

void PaintBreakFrame(cairo_t* cr, int frame) {
    const double t = frame / double(kBreakFrames - 1);
    Rng rng(909);
    // dust, behind the debris
    for (int i = 0; i < 9; ++i) {
        const double a = rng.Range(0, 2 * M_PI);
        const double d = rng.Range(6, 20) * (0.3 + t);
        const double r = (5 + 13 * std::sqrt(t)) * rng.Range(0.7, 1.1) * (1 - std::pow(t, 2.5));
        const double x = kBreakX + std::cos(a) * d;
        const double y = kBreakY + std::sin(a) * d * 0.8 - 10 * t;
        const std::uint32_t dust = Mix(0xcbb89a, 0x8a7e74, t);
        PaintBall(cr, x, y, r, Mix(dust, 0xffffff, 0.25), dust);
    }
    if (frame <= 2) {
        PaintStarBurst(cr, kBreakX, kBreakY, 16 - frame * 3, 7, 0.3, 0xffc040);
        PaintBall(cr, kBreakX, kBreakY, 7 - frame * 2, 0xffffff, 0xffe080);
    }
    // debris: the brick's pieces thrown out and falling
    static constexpr std::uint32_t kStuff[] = {0xa8482f, 0xb85a3a, 0xcdbfa6, 0x8e7c6a, 0x7a3422};
    for (int i = 0; i < 16; ++i) {
        const double x0 = kBreakX - 15 + (i % 4) * 10 + rng.Range(-2, 2);
        const double y0 = kBreakY - 15 + (i / 4) * 10 + rng.Range(-2, 2);
        const double vx = (x0 - kBreakX) * 0.22 + rng.Range(-1.2, 1.2);
        const double vy = (y0 - kBreakY) * 0.12 - rng.Range(1.5, 3.5);
        const double spin = rng.Range(-0.6, 0.6);
        const double size = rng.Range(5, 9) * (1 - 0.55 * t * t);
        const std::uint32_t colour = kStuff[rng.Next() % std::size(kStuff)];
        const double f = frame * 1.0;
        PaintChunk(cr, x0 + vx * f, y0 + vy * f + 0.35 * f * f, size, spin * f, colour);
    }
}

} // namespace

Picture DrawExplosion() {
    Rng rng(4242);
    std::vector<Puff> puffs;
    for (int i = 0; i < 26; ++i)
        puffs.push_back({-M_PI * rng.Range(-0.08, 1.08), rng.Range(0.35, 1.0), rng.Range(0.55, 1.05),
                         rng.Range(0.4, 1.0), rng.Range(-0.15, 0.2)});
    return DrawStrip(100, 100, kBlastFrames,
                     [&puffs](cairo_t* cr, int frame) { PaintBlastFrame(cr, frame, puffs); });
}

Picture DrawBrickBreak() {
    return DrawStrip(100, 100, kBreakFrames, PaintBreakFrame);
}
