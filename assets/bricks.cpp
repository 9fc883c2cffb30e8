/*
 * Paints the seven 40 by 40 tower pieces that DrawBrick selects by number. Each painter works from
 * back to front, because later fills cover earlier ones: typically wall, then sides, then windows
 * and trim, with the ledge last where there is one. Random shades come from generators with a
 * fixed seed per painter, so a piece's pattern doesn't depend on which pieces were drawn before
 * it. The helpers share no state but the cairo context, whose source colour they leave changed.
 */
#include <cmath>
#include <stdexcept>

#include "drawing.h"
#include "pictures.h"

// Every floor shares the same side edges and the same stone ledge at its foot,
// so any stack of floors reads as one tower.
namespace {

constexpr std::uint32_t kLedge = 0xcdbfa6;
constexpr std::uint32_t kLedgeShadow = 0x6d6052;
constexpr std::uint32_t kEdge = 0x24161a;

void Rect(cairo_t* cr, double x, double y, double w, double h, std::uint32_t colour) {
    SetColour(cr, colour);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void PaintBrickCourses(cairo_t* cr, std::uint32_t base, std::uint32_t seed) {
    Rect(cr, 0, 0, 40, 40, Mix(base, 0x000000, 0.35)); // mortar
    Rng rng(seed);
    // Eight courses of 5 pixels fill the 40. Each brick is 9 by 4 in a cell of 10 by 5, so the
    // mortar painted first shows as a one-pixel joint to its right and below. Odd rows start at
    // -5, which shifts them half a brick; the overhang at both sides falls outside the picture.
    for (int row = 0; row < 8; ++row) {
        const int offset = (row % 2) ? -5 : 0;
        for (int x = offset; x < 40; x += 10) {
            const double shade = rng.Range(-0.12, 0.12);
            Rect(cr, x, row * 5, 9, 4, shade < 0 ? Mix(base, 0x000000, -shade) : Mix(base, 0xffe0c0, shade));
        }
    }
}

void PaintSmoothWall(cairo_t* cr, std::uint32_t base, int seamEvery, std::uint32_t seed) {
    Rect(cr, 0, 0, 40, 40, base);
    Rng rng(seed);
    for (int i = 0; i < 70; ++i) { // weathering
        SetColour(cr, rng.Uniform() < 0.5 ? Mix(base, 0xffffff, 0.12) : Mix(base, 0x000000, 0.12));
        cairo_rectangle(cr, static_cast<int>(rng.Range(0, 40)), static_cast<int>(rng.Range(0, 40)), 1, 1);
        cairo_fill(cr);
    }
    // Seams fall at multiples of seamEvery below 40: 9 gives 9, 18, 27 and 36, while 40 gives
    // none. It must be positive, or the loop never ends.
    for (int y = seamEvery; y < 40; y += seamEvery)
        Rect(cr, 0, y, 40, 1, Mix(base, 0x000000, 0.2));
}

void PaintSides(cairo_t* cr, std::uint32_t base) {
    Rect(cr, 1, 0, 2, 40, Mix(base, 0x000000, 0.3));
    Rect(cr, 37, 0, 2, 40, Mix(base, 0x000000, 0.3));
    Rect(cr, 3, 0, 1, 40, Mix(base, 0xffffff, 0.15));
    Rect(cr, 0, 0, 1, 40, kEdge);
    Rect(cr, 39, 0, 1, 40, kEdge);
}

// When pieces are stacked edge to edge, row 39 of one floor lies directly on row 0 of the next, so
// the two dark rows together form the shadow under the ledge. The light line at 36 must follow the
// ledge colour, which covers rows 36 to 38.
void PaintLedge(cairo_t* cr) {
    Rect(cr, 0, 0, 40, 1, Mix(kLedgeShadow, 0x000000, 0.3)); // the shadow of the ledge above
    Rect(cr, 0, 36, 40, 3, kLedge);
    Rect(cr, 0, 36, 40, 1, 0xeee4d0);
    Rect(cr, 0, 39, 40, 1, kLedgeShadow);
}

enum class Glass { Warm, Dark, Cool };

// The gradient runs from the upper left corner to a point 40% across the bottom edge, so the light
// falls at a slant. Its coordinates come from the pane itself, which gives each pane the full
// range of colours whatever its size.
void PaintGlass(cairo_t* cr, double x, double y, double w, double h, Glass glass) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + w * 0.4, y + h);
    switch (glass) {
    case Glass::Warm:
        AddStop(p, 0, 0xfff0b0);
        AddStop(p, 1, 0xf2a640);
        break;
    case Glass::Dark:
        AddStop(p, 0, 0x3e4c7a);
        AddStop(p, 1, 0x1c2240);
        break;
    case Glass::Cool:
        AddStop(p, 0, 0xd8f0ff);
        AddStop(p, 1, 0x7fa8d8);
        break;
    }
    cairo_set_source(cr, p);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    if (glass == Glass::Dark) { // a glint of the sky
        SetColour(cr, 0x8a7ab8, 0.8);
        cairo_move_to(cr, x + 1, y + h * 0.55);
        cairo_line_to(cr, x + w * 0.55, y + 1);
        cairo_line_to(cr, x + w * 0.75, y + 1);
        cairo_line_to(cr, x + 1, y + h * 0.8);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// The position and size are those of the glass alone. The frame adds one pixel around it, and the
// sill reaches two pixels past each side and four below: glass from 9 to 25 ends with its sill at
// 29.
void PaintWindow(cairo_t* cr, double x, double y, double w, double h, Glass glass, std::uint32_t frame) {
    Rect(cr, x - 1, y - 1, w + 2, h + 2, frame);
    PaintGlass(cr, x, y, w, h, glass);
    // Rounding down keeps both bars on whole pixels and therefore sharp: a pane 9 by 16 gets them
    // 4 across and 6 down.
    Rect(cr, x + std::floor(w / 2), y, 1, h, frame);
    Rect(cr, x, y + std::floor(h * 0.4), w, 1, frame);
    Rect(cr, x - 2, y + h + 1, w + 4, 2, kLedge); // sill
    Rect(cr, x - 2, y + h + 3, w + 4, 1, kLedgeShadow);
}

void PaintArchedWindow(cairo_t* cr, double x, double y, double w, double h, Glass glass,
                       std::uint32_t frame) {
    // The height includes the arch, so the straight sides start half a width below the top. Angles
    // grow clockwise on screen since y points down, and the arc from pi to 2 pi passes over the
    // top.
    const double r = w / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, x - 1, y + h + 1);
    cairo_line_to(cr, x - 1, y + r);
    cairo_arc(cr, x + r, y + r, r + 1, M_PI, 2 * M_PI);
    cairo_line_to(cr, x + w + 1, y + h + 1);
    cairo_close_path(cr);
    SetColour(cr, frame);
    cairo_fill(cr);
    // PaintGlass fills a plain rectangle, so the arch is cut by a clip; the restore lifts it
    // again, or everything painted later would be cut to this window.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x, y + r);
    cairo_arc(cr, x + r, y + r, r, M_PI, 2 * M_PI);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
    cairo_clip(cr);
    PaintGlass(cr, x, y, w, h, glass);
    cairo_restore(cr);
    Rect(cr, x, y + h * 0.55, w, 1, frame);
    Rect(cr, x - 2, y + h + 1, w + 4, 2, kLedge);
}

// Type 1: the common floor, red brick with two windows.
void PaintPlainFloor(cairo_t* cr) {
    const std::uint32_t base = 0xa8482f;
    PaintBrickCourses(cr, base, 101);
    PaintSides(cr, base);
    PaintWindow(cr, 8, 9, 9, 16, Glass::Warm, 0xe6dcc8);
    PaintWindow(cr, 23, 9, 9, 16, Glass::Dark, 0xe6dcc8);
    PaintLedge(cr);
}

// Type 2: the ground floor, a stone base with a door under an awning.
void PaintGroundFloor(cairo_t* cr) {
    const std::uint32_t base = 0x8e7c6a;
    Rect(cr, 0, 0, 40, 40, Mix(base, 0x000000, 0.3));
    Rng rng(202);
    for (int row = 0; row < 5; ++row)
        for (int x = (row % 2) ? -7 : 0; x < 40; x += 14)
            Rect(cr, x + 1, row * 8 + 1, 13, 7,
                 Mix(base, rng.Uniform() < 0.5 ? 0xffffff : 0x000000, rng.Range(0, 0.12)));
    PaintSides(cr, base);
    // Only the top row of PaintLedge is repeated here, as the foot of this floor gets a plinth and
    // a step instead of a ledge.
    Rect(cr, 0, 0, 40, 1, Mix(kLedgeShadow, 0x000000, 0.3));
    // door
    Rect(cr, 13, 14, 14, 26, 0x3a2a22);
    cairo_pattern_t* wood = cairo_pattern_create_linear(14, 0, 26, 0);
    AddStop(wood, 0, 0x7a4a28);
    AddStop(wood, 1, 0x553018);
    cairo_set_source(cr, wood);
    cairo_rectangle(cr, 14, 16, 12, 24);
    cairo_fill(cr);
    cairo_pattern_destroy(wood);
    Rect(cr, 19, 16, 1, 24, 0x3a2214);
    PaintGlass(cr, 15, 18, 3, 6, Glass::Warm);
    PaintGlass(cr, 21, 18, 3, 6, Glass::Warm);
    Rect(cr, 17, 29, 1, 2, 0xf0d070);
    Rect(cr, 22, 29, 1, 2, 0xf0d070);
    // awning, striped
    for (int i = 0; i < 6; ++i)
        Rect(cr, 10 + i * 3.5, 9, 3.5, 5, i % 2 ? 0xf2ead8 : 0xc83a30);
    Rect(cr, 10, 14, 21, 1, 0x5a1c18);
    // shop windows
    PaintWindow(cr, 4, 16, 6, 11, Glass::Warm, 0xd8ccb4);
    PaintWindow(cr, 30, 16, 6, 11, Glass::Warm, 0xd8ccb4);
    // lamp over the door
    SetColour(cr, 0xffe9a0);
    cairo_arc(cr, 20, 6, 1.6, 0, 2 * M_PI);
    cairo_fill(cr);
    // The door is painted down to row 39, so the plinth goes over its foot and the step over the
    // plinth; row 37 of the plinth stays visible.
    Rect(cr, 0, 37, 40, 3, 0x4d423b);  // plinth on the pavement
    Rect(cr, 12, 38, 16, 2, 0xb8ad98); // door step
}

// Type 3: sandstone with three tall arched windows.
void PaintStoneFloor(cairo_t* cr) {
    const std::uint32_t base = 0xc9a978;
    PaintSmoothWall(cr, base, 9, 303);
    PaintSides(cr, base);
    // Steps of 11 put the sills at 4 to 14, 15 to 25 and 26 to 36, a pixel apart and with equal
    // margins.
    PaintArchedWindow(cr, 6, 7, 6, 20, Glass::Warm, 0x8a6a48);
    PaintArchedWindow(cr, 17, 7, 6, 20, Glass::Dark, 0x8a6a48);
    PaintArchedWindow(cr, 28, 7, 6, 20, Glass::Warm, 0x8a6a48);
    PaintLedge(cr);
}

// Type 5: blue-grey offices with a band of glass.
void PaintOfficeFloor(cairo_t* cr) {
    const std::uint32_t base = 0x5f7594;
    PaintSmoothWall(cr, base, 40, 505);
    Rect(cr, 0, 31, 40, 1, Mix(base, 0x000000, 0.25));
    PaintSides(cr, base);
    Rect(cr, 4, 9, 32, 19, 0x2c3648);
    // Panes 7 wide every 8 pixels leave the dark backing visible as mullions at 12, 20 and 28.
    for (int i = 0; i < 4; ++i)
        PaintGlass(cr, 5 + i * 8, 10, 7, 17, i == 2 ? Glass::Dark : Glass::Cool);
    Rect(cr, 4, 28, 32, 2, 0xb9c4d4);
    PaintLedge(cr);
}

// Type 6: green stucco with a lit balcony door.
void PaintBalconyFloor(cairo_t* cr) {
    const std::uint32_t base = 0x5b8a62;
    PaintSmoothWall(cr, base, 40, 606);
    PaintSides(cr, base);
    Rect(cr, 12, 5, 16, 27, 0xe6dcc8);
    PaintGlass(cr, 13, 6, 14, 26, Glass::Warm);
    Rect(cr, 20, 6, 1, 26, 0xe6dcc8);
    Rect(cr, 13, 14, 14, 1, 0xe6dcc8);
    // balcony: slab and railing
    Rect(cr, 7, 31, 26, 2, 0xd8d0c0);
    Rect(cr, 7, 33, 26, 1, 0x4a4038);
    Rect(cr, 7, 23, 26, 1, 0x2a2a30);
    for (int x = 7; x <= 32; x += 3)
        Rect(cr, x, 23, 1, 8, 0x2a2a30);
    // flowers in a box
    Rect(cr, 8, 28, 6, 3, 0x7a4a2a);
    SetColour(cr, 0xe84860);
    cairo_arc(cr, 9.5, 27, 1.3, 0, 2 * M_PI);
    // cairo joins this circle to the first by a line, but it is traced out and back and encloses
    // nothing, so one fill gives two separate flowers.
    cairo_arc(cr, 12.5, 26.5, 1.3, 0, 2 * M_PI);
    cairo_fill(cr);
    PaintLedge(cr);
}

// Type 4: a flat roof with a parapet and a water tank on legs.
void PaintFlatRoof(cairo_t* cr) {
    const std::uint32_t base = 0x8c5646;
    // PaintBrickCourses covers all 40 rows, so the clip holds it to the wall from row 18 down and
    // leaves the space around the tank and antenna unpainted.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 18, 40, 22);
    cairo_clip(cr);
    PaintBrickCourses(cr, base, 404);
    cairo_restore(cr);
    Rect(cr, 1, 18, 2, 22, Mix(base, 0x000000, 0.3));
    Rect(cr, 37, 18, 2, 22, Mix(base, 0x000000, 0.3));
    Rect(cr, 0, 18, 1, 22, kEdge);
    Rect(cr, 39, 18, 1, 22, kEdge);
    // round attic window
    SetColour(cr, 0xe6dcc8);
    cairo_arc(cr, 20, 28, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_arc(cr, 20, 28, 4, 0, 2 * M_PI);
    cairo_clip(cr);
    PaintGlass(cr, 16, 24, 8, 8, Glass::Warm);
    cairo_restore(cr);
    Rect(cr, 20, 24, 1, 8, 0xe6dcc8);
    // parapet coping
    Rect(cr, 0, 15, 40, 4, kEdge);
    Rect(cr, 1, 16, 38, 2, kLedge);
    Rect(cr, 1, 16, 38, 1, 0xeee4d0);
    // water tank
    Rect(cr, 23, 9, 1, 7, 0x2a2024);
    Rect(cr, 33, 9, 1, 7, 0x2a2024);
    Rect(cr, 23, 12, 11, 1, 0x2a2024);
    cairo_pattern_t* wood = cairo_pattern_create_linear(21, 0, 36, 0);
    AddStop(wood, 0, 0x9a6a40);
    AddStop(wood, 1, 0x5a3820);
    cairo_set_source(cr, wood);
    cairo_rectangle(cr, 21, 2, 15, 8);
    cairo_fill(cr);
    cairo_pattern_destroy(wood);
    Rect(cr, 21, 4, 15, 1, 0x2a2024);
    Rect(cr, 21, 8, 15, 1, 0x2a2024);
    cairo_new_path(cr);
    cairo_move_to(cr, 20, 2.5);
    cairo_line_to(cr, 28.5, -1);
    cairo_line_to(cr, 37, 2.5);
    cairo_close_path(cr);
    SetColour(cr, 0x4a3a3a);
    cairo_fill(cr);
    // antenna with a red light
    Rect(cr, 8, 4, 1, 12, 0x2a2024);
    Rect(cr, 5, 7, 7, 1, 0x2a2024);
    SetColour(cr, 0xff4a3a);
    cairo_arc(cr, 8.5, 3.5, 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Type 7: a slate mansard roof with a dormer and a chimney.
void PaintMansardRoof(cairo_t* cr) {
    // chimney behind the roof
    Rect(cr, 27, 3, 7, 12, kEdge);
    Rect(cr, 28, 4, 5, 11, 0xa8482f);
    Rect(cr, 26, 2, 9, 2, 0x3a3036);
    // Only builds the path; the caller decides whether to fill or clip with it. The foot isn't
    // inset, as the cornice covers it later. Insets 0 and 1 start the top edge at (6, 10) and (7,
    // 11), which leaves a dark rim.
    auto outline = [cr](double inset) {
        cairo_new_path(cr);
        cairo_move_to(cr, inset, 36);
        cairo_line_to(cr, 6 + inset, 10 + inset);
        cairo_line_to(cr, 34 - inset, 10 + inset);
        cairo_line_to(cr, 40 - inset, 36);
        cairo_close_path(cr);
    };
    outline(0);
    SetColour(cr, kEdge);
    cairo_fill(cr);
    outline(1);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_pattern_t* slate = cairo_pattern_create_linear(0, 10, 0, 36);
    AddStop(slate, 0, 0x5a6280);
    AddStop(slate, 1, 0x3a3f58);
    cairo_set_source(cr, slate);
    cairo_paint(cr);
    cairo_pattern_destroy(slate);
    for (int row = 0; row < 7; ++row) { // scalloped slates
        const double y = 12 + row * 4;
        for (double x = (row % 2) ? -2 : 0; x < 40; x += 4) {
            SetColour(cr, 0x2c3046);
            // Half circles from 0 to pi curve downwards, and their lowest points reach the line
            // where the next row begins.
            cairo_arc(cr, x + 2, y + 2, 2, 0, M_PI);
            cairo_set_line_width(cr, 0.9);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
    Rect(cr, 5, 9, 30, 2, 0x2a2a3a); // ridge
    // dormer
    cairo_new_path(cr);
    cairo_move_to(cr, 13, 20);
    cairo_line_to(cr, 20, 14);
    cairo_line_to(cr, 27, 20);
    cairo_close_path(cr);
    SetColour(cr, 0x2a2a3a);
    cairo_fill(cr);
    Rect(cr, 14, 20, 12, 13, 0xe6dcc8);
    PaintGlass(cr, 15, 21, 10, 11, Glass::Warm);
    Rect(cr, 20, 21, 1, 11, 0xe6dcc8);
    Rect(cr, 15, 26, 10, 1, 0xe6dcc8);
    // cornice that meets the floor below
    Rect(cr, 0, 35, 40, 5, kEdge);
    // The same three bands as in PaintLedge, which isn't called because its shadow on row 0 would
    // draw a line across the space above the roof.
    Rect(cr, 0, 36, 40, 3, kLedge);
    Rect(cr, 0, 36, 40, 1, 0xeee4d0);
    Rect(cr, 0, 39, 40, 1, kLedgeShadow);
}

} // namespace

Picture DrawBrick(int type) {
    return DrawSingle(40, 40, [type](cairo_t* cr) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
        switch (type) {
        case 1:
            return PaintPlainFloor(cr);
        case 2:
            return PaintGroundFloor(cr);
        case 3:
            return PaintStoneFloor(cr);
        case 4:
            return PaintFlatRoof(cr);
        case 5:
            return PaintOfficeFloor(cr);
        case 6:
            return PaintBalconyFloor(cr);
        case 7:
            return PaintMansardRoof(cr);
        default:
            throw std::invalid_argument("no such brick type");
        }
    });
}
