#include "preview.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "drawing.h"

namespace {

constexpr int kSheetWidth = 1640;
constexpr int kHalf = kSheetWidth / 2;

// Frames of one bitmap wrapped into rows, each frame in its own little box.
struct Layout {
    double scale;
    int perRow;
    int rows;
    int frameW, frameH;
    int Height() const { return static_cast<int>(rows * (frameH * scale + 6)); }
};

Layout LayoutFor(const NamedPicture& p) {
    Layout l;
    l.frameW = p.frameWidth;
    l.frameH = p.picture.height;
    l.scale = l.frameW >= 800 ? 0.5 : 1.0;
    const int frames = p.picture.width / p.frameWidth;
    l.perRow = std::max(1, std::min(frames, static_cast<int>((kHalf - 30) / (l.frameW * l.scale + 6))));
    l.rows = (frames + l.perRow - 1) / l.perRow;
    return l;
}

Picture Frame(const NamedPicture& p, int frame) {
    Picture f(p.frameWidth, p.picture.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.at(x, y) = p.picture.at(frame * p.frameWidth + x, y);
    return f;
}

void PaintFrames(cairo_t* cr, const NamedPicture& p, const Layout& l, double x0, double y0) {
    const int frames = p.picture.width / p.frameWidth;
    for (int i = 0; i < frames; ++i) {
        const double x = x0 + (i % l.perRow) * (l.frameW * l.scale + 6);
        const double y = y0 + (i / l.perRow) * (l.frameH * l.scale + 6);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, l.scale, l.scale);
        PaintPicture(cr, Frame(p, i), 0, 0);
        cairo_restore(cr);
    }
}

void WriteContactSheet(const std::filesystem::path& file, const std::vector<NamedPicture>& pictures) {
    int height = 10;
    for (const NamedPicture& p : pictures)
        height += 24 + LayoutFor(p).Height() + 10;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, height);
    cairo_t* cr = cairo_create(sheet);
    SetColour(cr, 0x1a1a22);
    cairo_rectangle(cr, 0, 0, kHalf, height);
    cairo_fill(cr);
    SetColour(cr, 0xe8e6dc);
    cairo_rectangle(cr, kHalf, 0, kHalf, height);
    cairo_fill(cr);
    double y = 10;
    for (const NamedPicture& p : pictures) {
        const Layout l = LayoutFor(p);
        const std::string label =
            p.path + "  " + std::to_string(p.picture.width) + " x " + std::to_string(p.picture.height);
        DrawPlainText(cr, Face::Sans, 13, 0xc8c8d0, label, 15, y + 14);
        DrawPlainText(cr, Face::Sans, 13, 0x303038, label, kHalf + 15, y + 14);
        PaintFrames(cr, p, l, 15, y + 22);
        PaintFrames(cr, p, l, kHalf + 15, y + 22);
        y += 24 + l.Height() + 10;
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(sheet, file.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string());
    cairo_surface_destroy(sheet);
}

void WriteScreen(const std::filesystem::path& file, const std::function<void(cairo_t*)>& paint) {
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
    cairo_t* cr = cairo_create(screen);
    paint(cr);
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(screen, file.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string());
    cairo_surface_destroy(screen);
}

} // namespace

void WritePreviews(const std::filesystem::path& folder, const std::vector<NamedPicture>& pictures) {
    std::filesystem::create_directories(folder);
    WriteContactSheet(folder / "contact_sheet.png", pictures);

    std::map<std::string, const NamedPicture*> byName;
    for (const NamedPicture& p : pictures)
        byName[std::filesystem::path(p.path).filename().string()] = &p;
    auto draw = [&byName](cairo_t* cr, const char* name, int frame, double x, double y) {
        PaintPicture(cr, Frame(*byName.at(name), frame), x, y);
    };

    // a level-5 city in the middle of play: a bomb falling, a brick bursting, a ground blast
    WriteScreen(folder / "play.png", [&](cairo_t* cr) {
        draw(cr, "FonGame1.bmp", 0, 0, 0);
        draw(cr, "ground.bmp", 0, 0, 580);
        static const int heights[20] = {3, 1, -1, 4, 0, 5, 2, 2, -1, 5, 3, 0, 1, 4, -1, 2, 5, 3, -1, 1};
        static const char* middles[] = {"brick.bmp",  "brick3.bmp", "brick.bmp",
                                        "brick5.bmp", "brick6.bmp", "brick.bmp"};
        for (int c = 0; c < 20; ++c)
            for (int k = 0; k <= heights[c]; ++k) {
                const char* brick = k == 0            ? "brick2.bmp"
                                    : k == heights[c] ? (c % 3 == 1 ? "brick4.bmp" : "brick7.bmp")
                                                      : middles[(c + k) % 6];
                draw(cr, brick, 0, c * 40, 540 - 40 * k);
            }
        draw(cr, "Plane2.bmp", 3, 212, 236);
        draw(cr, "bomba.bmp", 0, 165, 330);
        draw(cr, "break.bmp", 4, 295, 305);
        draw(cr, "explode.bmp", 9, 285, 530);
        draw(cr, "Level.bmp", 0, 354, 288);
        draw(cr, "Number.bmp", 3, 492, 288);
    });
    WriteScreen(folder / "crash.png", [&](cairo_t* cr) {
        draw(cr, "FonGame1.bmp", 0, 0, 0);
        draw(cr, "ground.bmp", 0, 0, 580);
        for (int c = 0; c < 20; c += 2) {
            draw(cr, "brick2.bmp", 0, c * 40, 540);
            draw(cr, c % 4 ? "brick4.bmp" : "brick7.bmp", 0, c * 40, 500);
        }
        draw(cr, "explode.bmp", 6, 330, 436);
        draw(cr, "EarthPlane.bmp", 0, 600, 556);
        draw(cr, "GameOver.bmp", 0, 250, 275);
    });
    WriteScreen(folder / "title.png", [&](cairo_t* cr) {
        draw(cr, "Title.bmp", 0, 0, 0);
        draw(cr, "Bomb.bmp", 2, 20, 233 + 47);
    });
    WriteScreen(folder / "options.png", [&](cairo_t* cr) {
        draw(cr, "Options.bmp", 0, 0, 0);
        draw(cr, "Bomb.bmp", 5, 220, 280);
        draw(cr, "Music.bmp", 0, 270, 277);
        draw(cr, "Sound.bmp", 0, 270, 327);
        draw(cr, "on.bmp", 0, 440, 277);
        draw(cr, "off.bmp", 0, 440, 327);
    });
    // the two animations, larger than life, over the play-field sky
    WriteScreen(folder / "effects.png", [&](cairo_t* cr) {
        draw(cr, "FonGame1.bmp", 0, 0, 0);
        cairo_scale(cr, 4.0 / 3, 4.0 / 3);
        for (int f = 0; f < 24; f += 2)
            draw(cr, "explode.bmp", f, (f / 2 % 6) * 100, (f / 12) * 100);
        for (int f = 0; f < 15; f += 2)
            draw(cr, "break.bmp", f, (f / 2 % 4) * 100 + 100, 230 + (f / 8) * 100);
    });
    WriteScreen(folder / "credits.png", [&](cairo_t* cr) { draw(cr, "Credits.bmp", 0, 0, 0); });
}
