#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing.h"
#include "pictures.h"

// Both animations are drawn opaque to their very edge and lit from inside:
// every pixel that meets the sky is a bright one, so they read on the dark
// night sky and against the towers alike.
namespace {

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

double SmoothStep(double from, double to, double v) {
    const double u = Clamp01((v - from) / (to - from));
    return u * u * (3 - 2 * u);
}

struct Stop {
    double at;
    std::uint32_t colour;
};

template <std::size_t N> std::uint32_t Ramp(const Stop (&stops)[N], double v) {
    for (std::size_t i = 1; i < N; ++i)
        if (v <= stops[i].at)
            return Mix(stops[i - 1].colour, stops[i].colour,
                       Clamp01((v - stops[i - 1].at) / (stops[i].at - stops[i - 1].at)));
    return stops[N - 1].colour;
}

// The colour of fire as it cools, white-hot to smoke. Even the coolest
// colours stay light: smoke here is lit by the fire and the moon.
std::uint32_t FireColour(double heat) {
    static constexpr Stop kStops[] = {{0.00, 0x8c8894}, {0.12, 0x9a8486}, {0.24, 0xb86a4c}, {0.36, 0xe0602a},
                                      {0.50, 0xfa8a26}, {0.66, 0xffbc3c}, {0.82, 0xffe888}, {1.00, 0xffffff}};
    return Ramp(kStops, heat);
}

// A lighter tone of the fire or smoke at that heat: fire lightens towards
// yellow and white, smoke towards white.
std::uint32_t Lit(double heat, double amount) {
    const std::uint32_t fire = FireColour(std::min(1.0, heat + amount));
    const std::uint32_t smoke = Mix(FireColour(heat), 0xffffff, amount * 1.3);
    return Mix(fire, smoke, 1 - SmoothStep(0.1, 0.3, heat));
}

// A ball lit from its upper left: the rim keeps the ball's own colour, the
// light spot lies inside.
void PaintBall(cairo_t* cr, double x, double y, double r, std::uint32_t light, std::uint32_t rim) {
    if (r <= 0.3)
        return;
    cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.35, r * 0.05, x, y, r);
    AddStop(p, 0, light);
    AddStop(p, 1, rim);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void PaintStar(cairo_t* cr, double x, double y, double outer, double inner, int rays, double turn,
               std::uint32_t colour) {
    cairo_new_path(cr);
    for (int i = 0; i < rays * 2; ++i) {
        const double a = turn + i * M_PI / rays;
        const double d = i % 2 ? inner : outer;
        i ? cairo_line_to(cr, x + d * std::cos(a), y + d * std::sin(a))
          : cairo_move_to(cr, x + d * std::cos(a), y + d * std::sin(a));
    }
    cairo_close_path(cr);
    SetColour(cr, colour);
    cairo_fill(cr);
}

// ---- the explosion: flash, fireball, smoke ----

constexpr int kBlastFrames = 24;
constexpr double kBlastX = 50;
constexpr double kBlastY = 58;

struct Puff {
    double angle;  // where it is thrown
    double reach;  // how far, in cell pixels
    double size;   // its radius when fully grown
    double lift;   // how far it rises as smoke
    double warmth; // how long it stays hot, -0.1 to 0.1
    double late;   // how much later than the others it shrinks away
};

std::vector<Puff> MakePuffs() {
    Rng rng(4242);
    std::vector<Puff> puffs;
    for (int i = 0; i < 22; ++i) {
        // mostly upward and sideways: the ground or the street holds the rest back
        const double angle = -M_PI / 2 + (i % 2 ? 1 : -1) * rng.Range(0, 1.9);
        puffs.push_back({angle, rng.Range(9, 32), rng.Range(11.5, 17.5), rng.Range(0.5, 1.0), rng.Range(-0.1, 0.1),
                         rng.Range(0, 0.06)});
    }
    // the heart of the blast, largest and hottest
    puffs.push_back({-M_PI / 2, 2, 21.5, 0.7, 0.08, 0.05});
    return puffs;
}

struct Ball {
    double heat, x, y, r;
};

void PaintBlastFrame(cairo_t* cr, int frame, const std::vector<Puff>& puffs) {
    const double t = frame / double(kBlastFrames - 1);
    const double burst = 1 - std::exp(-6.5 * t); // the outward throw, fast then slowing
    std::vector<Ball> balls;
    for (const Puff& p : puffs) {
        // as the smoke thins it also draws together, so it fades as one cloud, not as specks
        const double shrink = 1 - SmoothStep(0.55 + p.late, 1.1, t);
        const double reach = p.reach * burst * (0.3 + 0.7 * shrink);
        const double rise = p.lift * 26 * t * t;
        const double x = kBlastX + std::cos(p.angle) * reach;
        const double y = kBlastY + std::sin(p.angle) * reach * 0.8 - rise;
        const double grow = 0.3 + 0.7 * (1 - std::exp(-9 * t));
        const double heat = Clamp01(1.05 - 1.6 * t + p.warmth);
        balls.push_back({heat, x, y, p.size * grow * shrink});
    }
    // coolest behind, so the hot heart stays in front
    std::stable_sort(balls.begin(), balls.end(), [](const Ball& a, const Ball& b) { return a.heat < b.heat; });
    // a puff shrunk to a speck would read as a stray mark: it is gone instead
    std::erase_if(balls, [](const Ball& b) { return b.r < 2.5; });
    for (const Ball& b : balls)
        PaintBall(cr, b.x, b.y, b.r, Lit(b.heat, 0.15), FireColour(b.heat));
    // light caught on the upper side of each puff
    for (const Ball& b : balls)
        if (b.r > 4)
            PaintBall(cr, b.x - b.r * 0.28, b.y - b.r * 0.32, b.r * 0.42, Lit(b.heat, 0.4), Lit(b.heat, 0.2));

    // the flash: a white star that opens at once and sinks into the fireball
    const double flash = 1 - SmoothStep(0.0, 0.3, t);
    if (flash > 0.05) {
        const double size = 14 + 22 * SmoothStep(0.0, 0.14, t);
        PaintStar(cr, kBlastX, kBlastY, size * flash, size * 0.42 * flash, 9, 0.35 + t, 0xffe070);
        PaintStar(cr, kBlastX, kBlastY, size * 0.72 * flash, size * 0.3 * flash, 9, 0.7 + t, 0xfffbe0);
        PaintBall(cr, kBlastX, kBlastY, size * 0.3 * flash, 0xffffff, 0xfffbe0);
    }
}

// ---- the brick break-up: a puff of mortar dust and the brick's pieces ----

constexpr int kBreakFrames = 15;
constexpr double kBreakX = 45;
constexpr double kBreakY = 47;

void PaintChunk(cairo_t* cr, double x, double y, double size, double turn, std::uint32_t colour) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, turn);
    const double w = size, h = size * 0.62;
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    SetColour(cr, colour);
    cairo_fill(cr);
    // lit top face, shaded lower edge: the piece reads as a solid lump without an outline
    SetColour(cr, Mix(colour, 0xfff0dc, 0.4));
    cairo_rectangle(cr, -w / 2, -h / 2, w, std::min(1.5, h * 0.35));
    cairo_fill(cr);
    SetColour(cr, Mix(colour, 0x301810, 0.25));
    cairo_rectangle(cr, -w / 2, h / 2 - std::min(1.2, h * 0.3), w, std::min(1.2, h * 0.3));
    cairo_fill(cr);
    cairo_restore(cr);
}

void PaintBreakFrame(cairo_t* cr, int frame) {
    const double t = frame / double(kBreakFrames - 1);
    Rng rng(909);
    // mortar dust behind the pieces: a ring of puffs that spreads, drifts up and thins away
    for (int i = 0; i < 14; ++i) {
        const bool inner = i >= 10; // a few in the middle, so the ring never shows a hole
        const double a = (i + rng.Range(-0.3, 0.3)) * 2 * M_PI / (inner ? 4 : 10);
        const double d = inner ? 3 + 5 * t : rng.Range(2, 6) + 15 * std::sqrt(t);
        const double r = rng.Range(6, 9) * (inner ? 1.15 : 1.0) * (1 - 0.35 * t) * (1 - SmoothStep(0.5, 0.95, t));
        if (r < 2.5)
            continue;
        const double x = kBreakX + std::cos(a) * d;
        const double y = kBreakY + std::sin(a) * d * 0.75 - 10 * t;
        const std::uint32_t dust = Mix(0xe0d2b8, 0xb0a498, t);
        PaintBall(cr, x, y, r, Mix(dust, 0xffffff, 0.4), dust);
    }
    // the flash of the hit, gone by the third frame
    if (frame <= 2) {
        const double s = 1 - frame / 3.0;
        PaintStar(cr, kBreakX, kBreakY, 17 * s, 7 * s, 7, 0.3, 0xffc848);
        PaintBall(cr, kBreakX, kBreakY, 7 * s, 0xffffff, 0xffe890);
    }
    // the pieces: thrown up and out, turning, falling, every one still inside the cell at the end
    static constexpr std::uint32_t kStuff[] = {0xb85238, 0xc8664a, 0xd8cab0, 0xa8907a, 0x9a4a32};
    for (int i = 0; i < 16; ++i) {
        const double x0 = kBreakX + (i % 4 - 1.5) * 8 + rng.Range(-2, 2);
        const double y0 = kBreakY + (i / 4 - 1.5) * 7 + rng.Range(-2, 2);
        const double drift = (x0 - kBreakX) * 1.7 + rng.Range(-3, 3); // sideways, slowed by the air
        const double rise = rng.Range(8, 20);                         // up to the top of the arc
        const double fall = rng.Range(66, 88) - y0;                   // the drop below the start by the end
        const double up = 2 * rise + std::sqrt(4 * rise * rise + 4 * rise * fall);
        const double down = up + fall;
        const double spin = rng.Range(-4.5, 4.5);
        const double size = rng.Range(5.5, 8.5) * (1 - 0.4 * SmoothStep(0.4, 1.0, t));
        const std::uint32_t colour = kStuff[rng.Next() % std::size(kStuff)];
        const double x = x0 + drift * (1 - std::exp(-2.5 * t)) / (1 - std::exp(-2.5));
        const double y = y0 - up * t + down * t * t;
        PaintChunk(cr, x, y, size, spin * t, colour);
    }
}

} // namespace

Picture DrawExplosion() {
    const std::vector<Puff> puffs = MakePuffs();
    return DrawStrip(100, 100, kBlastFrames,
                     [&puffs](cairo_t* cr, int frame) { PaintBlastFrame(cr, frame, puffs); });
}

Picture DrawBrickBreak() {
    return DrawStrip(100, 100, kBreakFrames, PaintBreakFrame);
}
