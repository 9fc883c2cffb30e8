/*
 * Draws the caption bitmaps: the game over line, the level word and its digits, and the four
 * option labels. Each drawing function builds a Lettering, finds a size that fits its box by
 * measuring on a throwaway surface, and then draws at that size. Outline and shadow have to be
 * settled before the search, since they use up part of the box.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "drawing.h"
#include "pictures.h"

namespace {

// The largest size at which every text fits its box, outline included.
double FitSize(Lettering style, const std::vector<std::string>& texts, double boxWidth, double boxHeight) {
    // Starts at 1.4 times the box height, 36.4 for a box of 26, and steps down by 0.5 to the first
    // size at which all texts fit. If none does, it returns the first size at or below 6, fitting
    // or not.
    double size = boxHeight * 1.4;
    while (size > 6) {
        style.size = size;
        bool fits = true;
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        for (const std::string& text : texts) {
            const TextBox box = MeasureText(cr, style, text);
            // Outline on both sides, shadow on one and 2 spare pixels: outline 2 and shadow 2 make
            // 8, so a 142 by 26 box leaves 134 by 18 for the ink.
            const double pad = 2 * style.outlineWidth + style.shadowOffset + 2;
            if (box.width + pad > boxWidth || box.inkBottom - box.inkTop + pad > boxHeight)
                fits = false;
        }
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
        if (fits)
            return size;
        size -= 0.5;
    }
    return size;
}

Lettering Gold(Face face, double outline) {
    Lettering style;
    style.face = face;
    style.outlineWidth = outline;
    style.shadowOffset = outline;
    style.shadow = 0x120806;
    return style;
}

// The four option captions share one size, whatever their colours.
double OptionCaptionSize() {
    const Lettering style = Gold(Face::SansBold, 2);
    // These boxes repeat the bitmap sizes passed to Caption below, and the two must change
    // together.
    return std::min({FitSize(style, {"Sound"}, 142, 26), FitSize(style, {"Music"}, 130, 26),
                     FitSize(style, {"On"}, 55, 26), FitSize(style, {"Off"}, 76, 26)});
}

Picture Caption(int width, int height, const std::string& text, Lettering style) {
    style.size = OptionCaptionSize();
    return DrawSingle(width, height, [&](cairo_t* cr) {
        DrawLettering(cr, style, text, style.outlineWidth + 1, height / 2.0 - style.shadowOffset / 2);
    });
}

const std::vector<std::string> kDigits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// The level caption in the title's own lettering, as tall as its bitmaps allow.
Lettering LevelStyle() {
    Lettering style;
    style.face = Face::SerifBoldItalic;
    style.top = 0xfff6c0;
    style.bottom = 0xf09a24;
    style.outline = 0x2a1006;
    style.outlineWidth = 1.5;
    style.shadowOffset = 1.5;
    style.shadow = 0x0a0612;
    return style;
}

double Pad(const Lettering& style) {
    return 2 * style.outlineWidth + style.shadowOffset + 2;
}

// The word and its digit share one height, so "LEVEL 3" reads as one caption;
// each is narrowed just enough to fit its own bitmap's width.
Lettering LevelLettering(const std::vector<std::string>& texts, double boxWidth) {
    Lettering style = LevelStyle();
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    // Captures style by reference, so each call measures at the size the loop has just set.
    auto tallest = [&](const std::vector<std::string>& all) {
        double h = 0;
        for (const std::string& text : all) {
            const TextBox box = MeasureText(cr, style, text);
            h = std::max(h, box.inkBottom - box.inkTop);
        }
        return h;
    };
    style.size = 40;
    // Measures the word and all the digits whichever texts were passed, which is what gives both
    // callers the same size.
    while (style.size > 6 && (tallest({"LEVEL"}) + Pad(style) > 25 || tallest(kDigits) + Pad(style) > 25))
        style.size -= 0.25;
    double widest = 0;
    for (const std::string& text : texts)
        widest = std::max(widest, MeasureText(cr, style, text).width);
    // The widths above were measured with stretch still at 1. The limit of 1 means letters are
    // narrowed but never widened, and the widest digit sets the factor for all ten.
    style.stretch = std::min(1.0, (boxWidth - Pad(style)) / widest);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return style;
}

} // namespace

Picture DrawGameOver() {
    // the title's lettering, in the colours of the level caption
    Lettering style = LevelStyle();
    style.outlineWidth = 3;
    style.shadowOffset = 3;
    style.size = FitSize(style, {"GAME OVER"}, 296, 50);
    return DrawSingle(300, 50, [&](cairo_t* cr) {
        // Shifting the centre by half the shadow, from 150 to 148.5, balances letters and shadow
        // together within the bitmap.
        DrawLetteringCentred(cr, style, "GAME OVER", 150 - style.shadowOffset / 2,
                             25 - style.shadowOffset / 2);
    });
}

Picture DrawLevelWord() {
    const Lettering style = LevelLettering({"LEVEL"}, 92);
    return DrawSingle(92, 25, [&](cairo_t* cr) {
        DrawLetteringCentred(cr, style, "LEVEL", 46 - style.shadowOffset / 2, 12.5 - style.shadowOffset / 2);
    });
}

Picture DrawDigits() {
    const Lettering style = LevelLettering(kDigits, 18);
    return DrawStrip(18, 25, 10, [&](cairo_t* cr, int frame) {
        DrawLetteringCentred(cr, style, kDigits[frame], 9 - style.shadowOffset / 2,
                             12.5 - style.shadowOffset / 2);
    });
}

Picture DrawSoundCaption() {
    return Caption(142, 26, "Sound", Gold(Face::SansBold, 2));
}
Picture DrawMusicCaption() {
    return Caption(130, 26, "Music", Gold(Face::SansBold, 2));
}

Picture DrawOnCaption() {
    Lettering style = Gold(Face::SansBold, 2);
    style.top = 0xd8ffb0;
    style.bottom = 0x3cb83c;
    style.outline = 0x06200a;
    return Caption(55, 26, "On", style);
}

Picture DrawOffCaption() {
    Lettering style = Gold(Face::SansBold, 2);
    style.top = 0xffc8b8;
    style.bottom = 0xc8402c;
    style.outline = 0x2a0806;
    return Caption(76, 26, "Off", style);
}
