#include <algorithm>
#include <string>
#include <vector>

#include "drawing.h"
#include "pictures.h"

namespace {

// The largest size at which every text fits its box, outline included.
double FitSize(Lettering style, const std::vector<std::string>& texts, double boxWidth, double boxHeight) {
    double size = boxHeight * 1.4;
    while (size > 6) {
        style.size = size;
        bool fits = true;
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        for (const std::string& text : texts) {
            const TextBox box = MeasureText(cr, style, text);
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

// The level word and its digit share one size, so "LEVEL 3" reads as one caption.
double LevelSize(const Lettering& style) {
    return std::min(FitSize(style, {"LEVEL"}, 92, 25), FitSize(style, kDigits, 18, 25));
}

} // namespace

Picture DrawGameOver() {
    Lettering style = Gold(Face::SansBold, 3);
    style.top = 0xffe070;
    style.bottom = 0xe8401c;
    style.size = FitSize(style, {"GAME OVER"}, 296, 50);
    return DrawSingle(300, 50, [&](cairo_t* cr) {
        DrawLetteringCentred(cr, style, "GAME OVER", 150 - style.shadowOffset / 2,
                             25 - style.shadowOffset / 2);
    });
}

Picture DrawLevelWord() {
    Lettering style = Gold(Face::CondensedBold, 2);
    style.size = LevelSize(style);
    return DrawSingle(92, 25, [&](cairo_t* cr) {
        DrawLetteringCentred(cr, style, "LEVEL", 46 - style.shadowOffset / 2, 12.5 - style.shadowOffset / 2);
    });
}

Picture DrawDigits() {
    Lettering style = Gold(Face::CondensedBold, 2);
    style.size = LevelSize(style);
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
