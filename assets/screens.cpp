#include <cmath>
#include <string>
#include <vector>

#include "drawing.h"
#include "pictures.h"
#include "plane_shape.h"
#include "scenery.h"

namespace {

// A street of towers built from the game's own bricks, standing on the ground strip.
struct Tower {
    int column;
    std::vector<int> floors; // bottom to top, roof last
};

void PaintStreet(cairo_t* cr, const std::vector<Tower>& towers) {
    Picture bricks[8];
    for (int type = 1; type <= 7; ++type)
        bricks[type] = DrawBrick(type);
    for (const Tower& tower : towers)
        for (std::size_t k = 0; k < tower.floors.size(); ++k)
            PaintPicture(cr, bricks[tower.floors[k]], tower.column * 40, 540 - 40.0 * k);
    PaintPicture(cr, DrawGround(), 0, 580);
}

void PaintScenery(cairo_t* cr, std::uint32_t seed, const std::vector<Tower>& towers) {
    PaintEveningSky(cr, 800, {.horizonY = 580, .seed = seed, .cloudCount = 5});
    PaintFarSkyline(cr, 800, 580, seed + 1);
    PaintStreet(cr, towers);
}

// Dims the whole picture a little so lettering in front of it stands out.
void Veil(cairo_t* cr, double alpha) {
    SetColour(cr, 0x0a0a1a, alpha);
    cairo_paint(cr);
}

Lettering Heading(double size) {
    Lettering style;
    style.face = Face::SerifBoldItalic;
    style.size = size;
    style.top = 0xfff6c0;
    style.bottom = 0xf09a24;
    style.outline = 0x2a1006;
    style.outlineWidth = 4;
    style.shadowOffset = 5;
    style.shadow = 0x0a0612;
    return style;
}

Lettering MenuRow() {
    Lettering style;
    style.face = Face::SansBold;
    style.size = 27;
    style.top = 0xffffff;
    style.bottom = 0xffd27a;
    style.outline = 0x1a0c06;
    style.outlineWidth = 2.5;
    style.shadowOffset = 2;
    style.shadow = 0x000000;
    return style;
}

void PaintHint(cairo_t* cr, const std::string& text, double centreX, double baselineY, double size = 16) {
    const double w = PlainTextWidth(cr, Face::Sans, size, text);
    DrawPlainText(cr, Face::Sans, size, 0x000000, text, centreX - w / 2 + 1, baselineY + 1);
    DrawPlainText(cr, Face::Sans, size, 0xe8e0f0, text, centreX - w / 2, baselineY);
}

// The small plane of the game, trailing smoke, as a title flourish.
void PaintFlyingPlane(cairo_t* cr, double x, double y, double scale) {
    // the smoke spreads and thins out behind the plane
    const double tail = 220 * scale;
    cairo_new_path(cr);
    for (int i = 0; i <= 40; ++i) {
        const double u = i / 40.0;
        cairo_line_to(cr, x + 8 * scale - u * tail,
                      y + 15 * scale + std::sin(u * 5) * 3 - (1.5 + 7 * u) * scale);
    }
    for (int i = 40; i >= 0; --i) {
        const double u = i / 40.0;
        cairo_line_to(cr, x + 8 * scale - u * tail,
                      y + 15 * scale + std::sin(u * 5) * 3 + (1.5 + 7 * u) * scale);
    }
    cairo_close_path(cr);
    cairo_pattern_t* smoke = cairo_pattern_create_linear(x, 0, x - tail, 0);
    AddStop(smoke, 0, 0xf2e8f0, 0.55);
    AddStop(smoke, 1, 0xf2e8f0, 0.0);
    cairo_set_source(cr, smoke);
    cairo_fill(cr);
    cairo_pattern_destroy(smoke);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    PaintPlaneShape(cr, 3);
    cairo_restore(cr);
}

const std::vector<Tower> kTitleStreet = {
    {9, {2, 1, 7}},           {10, {2, 5, 5, 4}}, {11, {2, 7}},       {12, {2, 3, 1, 1, 7}}, {13, {2, 6, 4}},
    {14, {2, 1, 5, 3, 1, 7}}, {15, {2}},          {16, {2, 1, 6, 7}}, {17, {2, 5, 1, 1, 4}}, {18, {2, 3, 7}},
    {19, {2, 1, 1, 6, 7}}};

const std::vector<Tower> kQuietStreet = {{0, {2, 1, 7}}, {1, {2, 4}},           {2, {2, 5, 1, 7}},
                                         {4, {2, 7}},    {15, {2, 3, 7}},       {16, {2, 1, 6, 4}},
                                         {17, {2, 7}},   {18, {2, 5, 1, 1, 7}}, {19, {2, 1, 4}}};

// The credits panel covers the middle; only low buildings stand behind it.
const std::vector<Tower> kCreditsStreet = {{0, {2, 1, 7}},        {1, {2, 4}},    {2, {2, 5, 1, 7}},
                                           {4, {2, 7}},           {15, {2, 4}},   {17, {2, 3, 7}},
                                           {18, {2, 5, 1, 1, 7}}, {19, {2, 1, 4}}};

} // namespace

Picture DrawTitleScreen() {
    return DrawSingle(800, 600, [](cairo_t* cr) {
        PaintScenery(cr, 31, kTitleStreet);
        PaintFlyingPlane(cr, 540, 190, 1.6);

        DrawLetteringCentred(cr, Heading(112), "Velmora 2", 400, 112);
        PaintHint(cr, "bomb the towers flat before your plane comes down", 400, 190, 17);

        // rows centred on the cursor of each row: y 243 + 47 row, cursor from x 20 to 60
        PaintPanel(cr, 8, 212, 282, 198);
        const char* rows[] = {"New Game", "Options", "Credits", "Exit"};
        for (int row = 0; row < 4; ++row)
            DrawLettering(cr, MenuRow(), rows[row], 72, 243 + 47 * row);
        PaintHint(cr, "\u2191 \u2193 choose    Enter select", 149, 440, 15);
        PaintHint(cr, "Space drops a bomb", 149, 462, 15);
        PaintHint(cr, "aimed taps beat a held Space", 149, 484, 15);
    });
}

Picture DrawOptionsScreen() {
    return DrawSingle(800, 600, [](cairo_t* cr) {
        PaintScenery(cr, 47, kQuietStreet);
        Veil(cr, 0.2);
        DrawLetteringCentred(cr, Heading(84), "Options", 400, 150);
        // music row at y 277, sound row at y 327; cursor at x 220, captions from
        // x 270, the on/off images from x 440
        PaintPanel(cr, 196, 258, 348, 114);
        SetColour(cr, 0xf2c46a, 0.35);
        cairo_rectangle(cr, 216, 314, 308, 1);
        cairo_fill(cr);
        PaintHint(cr, "\u2191 \u2193 choose    Enter switch    Esc back", 370, 410);
    });
}

Picture DrawCreditsScreen() {
    return DrawSingle(800, 600, [](cairo_t* cr) {
        PaintScenery(cr, 59, kCreditsStreet);
        Veil(cr, 0.25);
        DrawLetteringCentred(cr, Heading(72), "Credits", 400, 78);
        PaintPanel(cr, 130, 132, 540, 360);

        Lettering title = Heading(40);
        title.outlineWidth = 3;
        title.shadowOffset = 3;
        DrawLetteringCentred(cr, title, "Velmora 2", 400, 172);
        PaintHint(cr, "game code, pictures, sounds and songs", 400, 218, 20);
        PaintHint(cr, "all made for this game, with free software", 400, 244, 16);

        SetColour(cr, 0xf2c46a, 0.4);
        cairo_rectangle(cr, 180, 268, 440, 1);
        cairo_fill(cr);

        Lettering section = MenuRow();
        section.size = 24;
        DrawLetteringCentred(cr, section, "Built with", 400, 296);
        const char* tools[][2] = {{"SDL2", "window, keys and sound"},
                                  {"FluidSynth", "plays the music"},
                                  {"FluidR3_GM", "its instruments, MIT licence"},
                                  {"cairo", "draws every picture"},
                                  {"DejaVu fonts", "the lettering, Bitstream Vera licence"}};
        // one size for every row, the widest filling the panel to its margin
        double size = 18;
        for (const auto& tool : tools) {
            while (PlainTextWidth(cr, Face::Sans, size, tool[1]) > 262)
                size -= 0.5;
        }
        for (int i = 0; i < 5; ++i) {
            const double y = 336 + 32 * i;
            const double nameWidth = PlainTextWidth(cr, Face::SansBold, 20, tools[i][0]);
            DrawPlainText(cr, Face::SansBold, 20, 0x000000, tools[i][0], 381 - nameWidth, y + 1);
            DrawPlainText(cr, Face::SansBold, 20, 0xffd27a, tools[i][0], 380 - nameWidth, y);
            DrawPlainText(cr, Face::Sans, size, 0x000000, tools[i][1], 401, y + 1);
            DrawPlainText(cr, Face::Sans, size, 0xe8e0f0, tools[i][1], 400, y);
        }
        PaintHint(cr, "Esc returns to the title", 400, 530, 16);
    });
}
