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

// The spinning propeller as the eye sees it on the night sky: a light disc of
// every other pixel, which lets the sky show through, with the blade across it
// and bright tips; the blade's length follows the cosine of the turn.
void PaintPropeller(cairo_t* cr, double angle) {
    // the disc is dotted on the screen's own pixel grid, whatever the scale
    double cx = kHubX + 0.5, cy = kHubY, rx = 2.3, ry = 10.2;
    cairo_user_to_device(cr, &cx, &cy);
    cairo_user_to_device_distance(cr, &rx, &ry);
    cairo_surface_t* dots = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(dots));
    const int stride = cairo_image_surface_get_stride(dots) / 4;
    px[0] = 0xffdce6f4;
    px[1] = 0;
    px[stride] = 0;
    px[stride + 1] = 0xffdce6f4;
    cairo_surface_mark_dirty(dots);
    cairo_pattern_t* disc = cairo_pattern_create_for_surface(dots);
    cairo_pattern_set_extend(disc, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(disc, CAIRO_FILTER_NEAREST);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_identity_matrix(cr);
    cairo_set_source(cr, disc);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(disc);
    cairo_surface_destroy(dots);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double length = 9.5 * std::cos(angle);
    const double width = 1.6 + 1.4 * std::fabs(std::sin(angle));
    SetColour(cr, 0xe2d8c6);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, kHubX + 0.5, kHubY - length);
    cairo_line_to(cr, kHubX + 0.5, kHubY + length);
    cairo_stroke(cr);
    if (std::fabs(length) > 3) {
        SetColour(cr, 0xffd23c);
        const double tip = length > 0 ? 2.2 : -2.2;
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
    SetColour(cr, 0xe8e8f0);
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

// The airframe is drawn in units of a 23-unit-high plane; the sprite holds it
// a little flattened below 4 empty rows, because each level starts the plane
// 4 px above the top of the screen and the whole plane must show.
void PaintPlaneShape(cairo_t* cr, int propellerFrame) {
    cairo_save(cr);
    cairo_translate(cr, 0, 4.3);
    cairo_scale(cr, 1, 0.925);
    cairo_translate(cr, 0, 0.1);
    PaintAirframe(cr);
    PaintPropeller(cr, PropellerAngle(propellerFrame));
    cairo_restore(cr);
}

Picture DrawFlyingPlane() {
    return DrawStrip(80, 25, kPropellerFrames, PaintPlaneShape);
}

Picture DrawLandedPlane() {
    // the same plane at the same height as in flight, standing on its wheels:
    // two main wheels under the wing, the far one a little behind, and a
    // tail wheel on a short sprung leg
    return DrawSingle(80, 40, [](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        const auto leg = [cr](double x0, double y0, double x1, double y1, double width,
                              std::uint32_t colour) {
            SetColour(cr, kInk);
            cairo_set_line_width(cr, width + 1.5);
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
            cairo_stroke(cr);
            SetColour(cr, colour);
            cairo_set_line_width(cr, width);
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
            cairo_stroke(cr);
        };
        leg(51, 21, 50, 32, 2, 0x6a6a74);
        PaintWheel(cr, 50, 34, 5.2);
        PaintPlaneShape(cr, 0);
        leg(46, 21, 44, 32, 2.4, 0x9a9aa4);
        PaintWheel(cr, 44, 34, 5.8);
        // the tail leg slants back from under the fin to its wheel
        leg(15, 20, 12, 31, 2.6, 0x9a9aa4);
        PaintWheel(cr, 11, 35, 4.6);
    });
}

Picture DrawFallingBomb() {
    // half the cell's height and low in it: the bomb leaves from under the
    // fuselage, where the plane's top edge is level with the cell's
    return DrawSingle(30, 30, [](cairo_t* cr) {
        constexpr std::uint32_t kBombInk = 0x141810;
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // a pale rim round the whole bomb, so that it shows on the dark sky
        // as on the light one, where its dark outline does
        cairo_new_path(cr);
        cairo_move_to(cr, 10.5, 13);
        cairo_line_to(cr, 19.5, 13);
        cairo_line_to(cr, 17.5, 18);
        cairo_line_to(cr, 12.5, 18);
        cairo_close_path(cr);
        cairo_save(cr);
        cairo_translate(cr, 15, 22.2);
        cairo_scale(cr, 4.3, 6.2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColour(cr, 0xfff2c8);
        cairo_set_line_width(cr, 5.6);
        cairo_stroke(cr);
        // tail fins
        cairo_new_path(cr);
        cairo_move_to(cr, 10.5, 13);
        cairo_line_to(cr, 19.5, 13);
        cairo_line_to(cr, 17.5, 18);
        cairo_line_to(cr, 12.5, 18);
        cairo_close_path(cr);
        SetColour(cr, kBombInk);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke_preserve(cr);
        SetColour(cr, 0x7a8c58);
        cairo_fill(cr);
        SetColour(cr, kBombInk);
        cairo_rectangle(cr, 14.5, 13, 1, 5);
        cairo_fill(cr);
        // body, nose down
        cairo_save(cr);
        cairo_translate(cr, 15, 22.2);
        cairo_scale(cr, 4.3, 6.2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColour(cr, kBombInk);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke_preserve(cr);
        cairo_pattern_t* metal = cairo_pattern_create_linear(10.5, 0, 19.5, 0);
        AddStop(metal, 0, 0xc8d8a0);
        AddStop(metal, 0.4, 0x7a8c58);
        AddStop(metal, 1, 0x34422a);
        cairo_set_source(cr, metal);
        cairo_fill(cr);
        cairo_pattern_destroy(metal);
        SetColour(cr, 0xe8503a);
        cairo_rectangle(cr, 10.8, 18, 8.4, 1.6);
        cairo_fill(cr);
        SetColour(cr, 0xf4f8e0);
        cairo_rectangle(cr, 12.3, 20.5, 1, 4);
        cairo_fill(cr);
    });
}

Picture DrawMenuCursor() {
    return DrawStrip(40, 20, 10, [](cairo_t* cr, int frame) {
        const double phase = 2 * M_PI * frame / 10;
        // fuse
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 21, 5);
        cairo_curve_to(cr, 18, 1.5, 14, 6.5, 10, 5.5);
        SetColour(cr, 0x2a1a10);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke_preserve(cr);
        SetColour(cr, 0xc8a060);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        // bomb, ringed with light so it stands out on the dark menu panel
        auto silhouette = [cr] {
            cairo_new_path(cr);
            cairo_arc(cr, 27, 10.6, 6.8, 0, 2 * M_PI);
            cairo_save(cr);
            cairo_translate(cr, 21.9, 6.1);
            cairo_rotate(cr, -M_PI / 4);
            cairo_rectangle(cr, -3, -2, 6, 4);
            cairo_restore(cr);
        };
        silhouette();
        SetColour(cr, 0xffeaa8);
        cairo_set_line_width(cr, 3.4);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        silhouette();
        SetColour(cr, 0x10101a);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_pattern_t* shine = cairo_pattern_create_radial(24.4, 7.9, 0.5, 27, 10.6, 6.8);
        AddStop(shine, 0, 0xd8dcff);
        AddStop(shine, 0.4, 0x4a4e78);
        AddStop(shine, 1, 0x181a2a);
        cairo_set_source(cr, shine);
        cairo_arc(cr, 27, 10.6, 6.1, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(shine);
        // the burning tip: a star that pulses and turns by one ray spacing per loop
        const double size = 3.9 + 1.2 * std::sin(phase);
        const double turn = frame * (M_PI / 3) / 10;
        cairo_new_path(cr);
        for (int i = 0; i < 12; ++i) {
            const double a = turn + i * M_PI / 6;
            const double r = i % 2 ? size * 0.45 : size;
            const double x = 9 + r * std::cos(a), y = 5.5 + r * std::sin(a);
            i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
        }
        cairo_close_path(cr);
        SetColour(cr, 0xff7a18);
        cairo_fill(cr);
        SetColour(cr, 0xfff07a);
        cairo_arc(cr, 9, 5.5, size * 0.42, 0, 2 * M_PI);
        cairo_fill(cr);
        // two sparks flying off and coming round again
        for (int s = 0; s < 2; ++s) {
            const double t = std::fmod(frame / 10.0 + s * 0.5, 1.0);
            SetColour(cr, Mix(0xffe060, 0xff5010, t));
            cairo_arc(cr, 9 - 6 * t, 5.5 + (s ? 6 : -1) * t + 5 * t * t, 1.1 * (1 - t) + 0.5, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    });
}
