#include <cmath>

#include "drawing.h"
#include "pictures.h"
#include "plane_shape.h"

namespace {

constexpr std::uint32_t kInk = 0x22120e;
constexpr double kHubX = 75.5;
constexpr double kHubY = 14.5;

void FuselagePath(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 6, 11);
    cairo_curve_to(cr, 18, 8, 30, 7.5, 40, 7.5);
    cairo_line_to(cr, 64, 7.5);
    cairo_curve_to(cr, 69, 7.5, 72, 10, 72, 14.5);
    cairo_curve_to(cr, 72, 19, 69, 21, 64, 21);
    cairo_line_to(cr, 42, 21);
    cairo_curve_to(cr, 28, 21, 16, 18, 6, 14);
    cairo_close_path(cr);
}

void PaintAirframe(cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // tail fin
    cairo_new_path(cr);
    cairo_move_to(cr, 5, 12);
    cairo_line_to(cr, 3, 1.5);
    cairo_curve_to(cr, 5, 0.5, 8, 0.5, 10, 2);
    cairo_line_to(cr, 19, 9.5);
    cairo_close_path(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    SetColour(cr, 0xb8301f);
    cairo_fill(cr);
    SetColour(cr, 0xf2ead8);
    cairo_rectangle(cr, 4, 4, 5, 2);
    cairo_fill(cr);

    // canopy with the pilot
    cairo_new_path(cr);
    cairo_move_to(cr, 40, 8);
    cairo_curve_to(cr, 42, 2.5, 50, 1.5, 55, 8);
    cairo_close_path(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* glass = cairo_pattern_create_linear(0, 2, 0, 8);
    AddStop(glass, 0, 0xd8f2ff);
    AddStop(glass, 1, 0x6aa0c8);
    cairo_set_source(cr, glass);
    cairo_fill(cr);
    cairo_pattern_destroy(glass);
    SetColour(cr, 0x6a3a20);
    cairo_arc(cr, 47, 6.5, 2.4, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColour(cr, 0xf0c8a0);
    cairo_rectangle(cr, 47.5, 5.8, 1.8, 1.6);
    cairo_fill(cr);

    // fuselage
    FuselagePath(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 7, 0, 21);
    AddStop(body, 0, 0xf27a5e);
    AddStop(body, 0.35, 0xd9412c);
    AddStop(body, 1, 0x8e2418);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // cream stripe along the side
    cairo_save(cr);
    FuselagePath(cr);
    cairo_clip(cr);
    SetColour(cr, 0xf6ecd4);
    cairo_rectangle(cr, 0, 12.5, 63, 2);
    cairo_fill(cr);
    // engine cowling
    cairo_pattern_t* cowl = cairo_pattern_create_linear(0, 7, 0, 21);
    AddStop(cowl, 0, 0xffe07a);
    AddStop(cowl, 1, 0xc8901a);
    cairo_set_source(cr, cowl);
    cairo_rectangle(cr, 62, 0, 12, 25);
    cairo_fill(cr);
    cairo_pattern_destroy(cowl);
    SetColour(cr, kInk);
    cairo_rectangle(cr, 62, 0, 1, 25);
    cairo_fill(cr);
    cairo_restore(cr);
    SetColour(cr, 0x3a3030);
    cairo_rectangle(cr, 58, 17.5, 4, 1.5); // exhaust
    cairo_fill(cr);

    // tail plane and wing, seen edge-on below the body
    cairo_save(cr);
    cairo_translate(cr, 11, 14.5);
    cairo_scale(cr, 7, 1.8);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke_preserve(cr);
    SetColour(cr, 0x9a2a1c);
    cairo_fill(cr);

    cairo_save(cr);
    cairo_translate(cr, 46, 18);
    cairo_scale(cr, 15, 3.2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* wing = cairo_pattern_create_linear(0, 15, 0, 21);
    AddStop(wing, 0, 0xe8604a);
    AddStop(wing, 1, 0x7a1e14);
    cairo_set_source(cr, wing);
    cairo_fill(cr);
    cairo_pattern_destroy(wing);
    SetColour(cr, 0xf6ecd4); // roundel on the wing tip
    cairo_arc(cr, 38, 18, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColour(cr, 0x2a5aa8);
    cairo_arc(cr, 38, 18, 1.1, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Two blades seen from the side: their length follows the cosine of the turn.
void PaintPropeller(cairo_t* cr, double angle) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double ghost = angle - 0.45;
    const double gl = 9.5 * std::cos(ghost);
    SetColour(cr, 0xc9c2b8);
    cairo_set_line_width(cr, 1.4);
    cairo_move_to(cr, kHubX + 1.5, kHubY - gl);
    cairo_line_to(cr, kHubX + 1.5, kHubY + gl);
    cairo_stroke(cr);

    const double length = 9.5 * std::cos(angle);
    const double width = 1.8 + 1.4 * std::fabs(std::sin(angle));
    SetColour(cr, kInk);
    cairo_set_line_width(cr, width + 1.2);
    cairo_move_to(cr, kHubX + 0.5, kHubY - length);
    cairo_line_to(cr, kHubX + 0.5, kHubY + length);
    cairo_stroke(cr);
    SetColour(cr, 0x8a6a48);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, kHubX + 0.5, kHubY - length);
    cairo_line_to(cr, kHubX + 0.5, kHubY + length);
    cairo_stroke(cr);
    if (std::fabs(length) > 3) {
        SetColour(cr, 0xffd040);
        const double tip = length > 0 ? 1.5 : -1.5;
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, kHubX + 0.5, kHubY - length);
        cairo_line_to(cr, kHubX + 0.5, kHubY - length + tip);
        cairo_move_to(cr, kHubX + 0.5, kHubY + length);
        cairo_line_to(cr, kHubX + 0.5, kHubY + length - tip);
        cairo_stroke(cr);
    }
    // spinner in front of the blades
    cairo_new_path(cr);
    cairo_move_to(cr, 72, 11);
    cairo_curve_to(cr, 75, 11, 78.5, 13, 78.5, 14.5);
    cairo_curve_to(cr, 78.5, 16, 75, 18, 72, 18);
    cairo_close_path(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke_preserve(cr);
    SetColour(cr, 0xd8d8e0);
    cairo_fill(cr);
}

constexpr int kPropellerFrames = 20;

// Seven half-turns over the loop: a fast, irregular-looking spin that still
// closes exactly on frame 0.
double PropellerAngle(int frame) {
    return frame * 7.0 * M_PI / kPropellerFrames;
}

void PaintWheel(cairo_t* cr, double x, double y, double r) {
    SetColour(cr, 0x18181c);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColour(cr, 0xb8b8c4);
    cairo_arc(cr, x, y, r * 0.45, 0, 2 * M_PI);
    cairo_fill(cr);
}

} // namespace

void PaintPlaneShape(cairo_t* cr, int propellerFrame) {
    PaintAirframe(cr);
    PaintPropeller(cr, PropellerAngle(propellerFrame));
}

Picture DrawFlyingPlane() {
    return DrawStrip(80, 25, kPropellerFrames, PaintPlaneShape);
}

Picture DrawLandedPlane() {
    return DrawSingle(80, 40, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        SetColour(cr, kInk);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 47, 19);
        cairo_line_to(cr, 45, 33);
        cairo_move_to(cr, 11, 14);
        cairo_line_to(cr, 10, 35);
        cairo_stroke(cr);
        SetColour(cr, 0x9a9aa4);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, 47, 19);
        cairo_line_to(cr, 45, 33);
        cairo_move_to(cr, 11, 14);
        cairo_line_to(cr, 10, 35);
        cairo_stroke(cr);
        PaintAirframe(cr);
        PaintPropeller(cr, PropellerAngle(0));
        PaintWheel(cr, 45, 34, 5.8);
        PaintWheel(cr, 10, 36.6, 3.2);
    });
}

Picture DrawFallingBomb() {
    return DrawSingle(30, 30, [](cairo_t* cr) {
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // tail fins
        cairo_new_path(cr);
        cairo_move_to(cr, 8.5, 1);
        cairo_line_to(cr, 21.5, 1);
        cairo_line_to(cr, 18.5, 10);
        cairo_line_to(cr, 11.5, 10);
        cairo_close_path(cr);
        SetColour(cr, 0x141810);
        cairo_set_line_width(cr, 2);
        cairo_stroke_preserve(cr);
        SetColour(cr, 0x3c4a30);
        cairo_fill(cr);
        SetColour(cr, 0x141810);
        cairo_rectangle(cr, 14.5, 1, 1, 9);
        cairo_fill(cr);
        // body, nose down
        cairo_save(cr);
        cairo_translate(cr, 15, 17.5);
        cairo_scale(cr, 7.2, 11);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColour(cr, 0x141810);
        cairo_set_line_width(cr, 2);
        cairo_stroke_preserve(cr);
        cairo_pattern_t* metal = cairo_pattern_create_linear(8, 0, 22, 0);
        AddStop(metal, 0, 0x9aac78);
        AddStop(metal, 0.35, 0x5c6e44);
        AddStop(metal, 1, 0x1e2818);
        cairo_set_source(cr, metal);
        cairo_fill(cr);
        cairo_pattern_destroy(metal);
        SetColour(cr, 0xd23a2a);
        cairo_rectangle(cr, 8, 11, 14, 2.5);
        cairo_fill(cr);
        SetColour(cr, 0xe8f0d0, 0.9);
        cairo_move_to(cr, 11, 15);
        cairo_curve_to(cr, 10.5, 19, 11, 23, 12.5, 26);
        cairo_set_line_width(cr, 1.3);
        cairo_stroke(cr);
    });
}

Picture DrawMenuCursor() {
    return DrawStrip(40, 20, 10, [](cairo_t* cr, int frame) {
        const double phase = 2 * M_PI * frame / 10;
        // fuse
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 21, 5);
        cairo_curve_to(cr, 18, 1.5, 14, 5.5, 10, 4);
        SetColour(cr, 0x2a1a10);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke_preserve(cr);
        SetColour(cr, 0xc8a060);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        // bomb
        SetColour(cr, 0x10101a);
        cairo_arc(cr, 27, 11.5, 8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, 21.5, 5.5);
        cairo_rotate(cr, -M_PI / 4);
        cairo_rectangle(cr, -3, -2, 6, 4);
        cairo_restore(cr);
        cairo_fill(cr);
        cairo_pattern_t* shine = cairo_pattern_create_radial(24, 8.5, 0.5, 27, 11.5, 8);
        AddStop(shine, 0, 0x8a8cb0);
        AddStop(shine, 0.45, 0x30324a);
        AddStop(shine, 1, 0x14141e);
        cairo_set_source(cr, shine);
        cairo_arc(cr, 27, 11.5, 7, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(shine);
        // the burning tip: a star that pulses and turns by one ray spacing per loop
        const double size = 4.6 + 1.5 * std::sin(phase);
        const double turn = frame * (M_PI / 3) / 10;
        cairo_new_path(cr);
        for (int i = 0; i < 12; ++i) {
            const double a = turn + i * M_PI / 6;
            const double r = i % 2 ? size * 0.45 : size;
            const double x = 9 + r * std::cos(a), y = 4 + r * std::sin(a);
            i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
        }
        cairo_close_path(cr);
        SetColour(cr, 0xff7a18);
        cairo_fill(cr);
        SetColour(cr, 0xfff07a);
        cairo_arc(cr, 9, 4, size * 0.42, 0, 2 * M_PI);
        cairo_fill(cr);
        // two sparks flying off and coming round again
        for (int s = 0; s < 2; ++s) {
            const double t = std::fmod(frame / 10.0 + s * 0.5, 1.0);
            SetColour(cr, Mix(0xffe060, 0xff5010, t));
            cairo_arc(cr, 9 - 6 * t, 4 + (s ? 7 : -1) * t + 5 * t * t, 1.1 * (1 - t) + 0.5, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    });
}
