/*
 * Wraps cairo for the picture painters: packed colours, blends, a rounded outline and two kinds of
 * text. Lettering goes through MeasureText, which also selects the font that LetterPath relies on,
 * and is then painted in layers: shadow, outline, gradient fill. Plain text is shown directly at
 * its baseline.
 */
#include "drawing.h"

#include <cmath>

namespace {

double Channel(std::uint32_t rgb, int shift) {
    return ((rgb >> shift) & 0xff) / 255.0;
}

} // namespace

void SetColour(cairo_t* cr, std::uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0), alpha);
}

void AddStop(cairo_pattern_t* pattern, double offset, std::uint32_t rgb, double alpha) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0),
                                      alpha);
}

// Weight 0 gives a and 1 gives b; outside that range a channel could spill into its neighbour.
// Mixing 0xa8 with black at 0.35 gives 168 * 0.65 = 109.2, rounded to 109.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double v = Channel(a, shift) * (1 - t) + Channel(b, shift) * t;
        out |= static_cast<std::uint32_t>(std::lround(v * 255)) << shift;
    }
    return out;
}

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Starting a new subpath prevents a line from an earlier point; cairo then joins the four arcs
    // with the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void SelectFace(cairo_t* cr, Face face, double size) {
    const char* family = "DejaVu Sans";
    cairo_font_slant_t slant = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_BOLD;
    switch (face) {
    case Face::Sans:
        weight = CAIRO_FONT_WEIGHT_NORMAL;
        break;
    case Face::SansBold:
        break;
    case Face::CondensedBold:
        family = "DejaVu Sans Condensed";
        break;
    case Face::SerifBold:
        family = "DejaVu Serif";
        break;
    case Face::SerifBoldItalic:
        family = "DejaVu Serif";
        slant = CAIRO_FONT_SLANT_ITALIC;
        break;
    }
    cairo_select_font_face(cr, family, slant, weight);
    cairo_set_font_size(cr, size);
}

TextBox MeasureText(cairo_t* cr, const Lettering& style, const std::string& text) {
    SelectFace(cr, style.face, style.size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Only the horizontal measures are stretched. The top is usually negative, as y grows
    // downwards from the baseline.
    return {e.width * style.stretch, e.y_bearing, e.y_bearing + e.height, e.x_bearing * style.stretch};
}

namespace {

void LetterPath(cairo_t* cr, const Lettering& style, const std::string& text, double x, double y) {
    // The scale holds only while the path is built. After the restore the pen is no longer
    // squeezed, so stroking gives an outline of even width on narrowed letters.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, style.stretch, 1);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, text.c_str());
    cairo_restore(cr);
}

} // namespace

void DrawLettering(cairo_t* cr, const Lettering& style, const std::string& text, double x, double centreY) {
    // centred on the capitals, so rows with and without descenders line up alike
    const TextBox capitals = MeasureText(cr, style, "H");
    const TextBox box = MeasureText(cr, style, text);
    const double originX = x - box.inkLeft;
    // With capitals from -18 to 0 and a centre at 12, the baseline lands at 12 + 9 = 21.
    const double originY = centreY - (capitals.inkTop + capitals.inkBottom) / 2;
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (style.shadowOffset > 0) {
        cairo_new_path(cr);
        LetterPath(cr, style, text, originX + style.shadowOffset, originY + style.shadowOffset);
        SetColour(cr, style.shadow);
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    LetterPath(cr, style, text, originX, originY);
    if (style.outlineWidth > 0) {
        SetColour(cr, style.outline);
        // A stroke lies half inside the path, so twice the width leaves outlineWidth outside; the
        // fill that follows covers the inner half.
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_stroke_preserve(cr);
    }
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, originY + box.inkTop, 0, originY + box.inkBottom);
    AddStop(fill, 0, style.top);
    AddStop(fill, 1, style.bottom);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    cairo_restore(cr);
}

void DrawLetteringCentred(cairo_t* cr, const Lettering& style, const std::string& text, double centreX,
                          double centreY) {
    const TextBox box = MeasureText(cr, style, text);
    DrawLettering(cr, style, text, centreX - box.width / 2, centreY);
}

void DrawPlainText(cairo_t* cr, Face face, double size, std::uint32_t colour, const std::string& text,
                   double x, double y) {
    SelectFace(cr, face, size);
    SetColour(cr, colour);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
    // cairo_show_text leaves a current point after the last letter, from which a later arc would
    // draw a line.
    cairo_new_path(cr);
}

double PlainTextWidth(cairo_t* cr, Face face, double size, const std::string& text) {
    SelectFace(cr, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The advance, unlike the ink width in MeasureText, includes the space around the letters.
    return e.x_advance;
}
