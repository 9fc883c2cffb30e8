/*
 * Paints one icon with cairo and saves it as a PNG at each listed pixel size, then once as an SVG.
 * Every output gets a surface of its own and goes through the same painter, which works in fixed
 * units and leaves the scaling to its caller. Each surface is destroyed before its status is
 * checked, because the check throws on failure and would otherwise leak it.
 */
#include "icon.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "drawing.h"
#include "plane_shape.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// One drawing in a 256-unit square, whatever the output's size.
void PaintIcon(cairo_t* cr) {
    RoundedRectangle(cr, 8, 8, 240, 240, 44);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 8, 0, 248);
    AddStop(sky, 0, 0x2a6ec8);
    AddStop(sky, 0.7, 0x8cc8f0);
    AddStop(sky, 1, 0xf0d8a0);
    cairo_set_source(cr, sky);
    // The path is kept for the outline, whose 8-unit pen straddles the edge at 8 and so covers 4
    // to 12, inside the square.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
    SetColour(cr, 0x14285a);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);

    // Two towers of the city below the plane.
    cairo_save(cr);
    // The stroke used up the tile's path, so it is built again, now as a clip: the towers reach
    // down to 256 but must stop at the tile's edge at 248.
    RoundedRectangle(cr, 8, 8, 240, 240, 44);
    cairo_clip(cr);
    SetColour(cr, 0x8e3a22);
    cairo_rectangle(cr, 40, 176, 56, 80);
    cairo_rectangle(cr, 156, 150, 56, 106);
    cairo_fill(cr);
    SetColour(cr, 0x3a160c);
    cairo_set_line_width(cr, 4);
    for (double y = 176; y < 256; y += 26) {
        cairo_move_to(cr, 40, y);
        cairo_line_to(cr, 96, y);
    }
    for (double y = 150; y < 256; y += 26) {
        cairo_move_to(cr, 156, y);
        cairo_line_to(cr, 212, y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);

    // The plane, 80 x 25 units in its own drawing, across most of the tile.
    cairo_save(cr);
    cairo_translate(cr, 20, 62);
    cairo_scale(cr, 216.0 / 80.0, 216.0 / 80.0);
    // Frame 3 is a turn of 189 degrees with a cosine near -0.99, so the blade shows almost at full
    // length.
    PaintPlaneShape(cr, 3);
    cairo_restore(cr);
}

void Check(cairo_status_t status, const fs::path& path) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
    }
}

} // namespace

void WriteIcons(const fs::path& folder) {
    for (const int size : kIconSizes) {
        const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
        const fs::path path = folder / "hicolor" / dimension / "apps" / "velmora2.png";
        fs::create_directories(path.parent_path());
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(surface);
        // At size 16 a unit is 1/16 pixel, and the 240-unit tile comes out 15 pixels wide.
        cairo_scale(cr, size / 256.0, size / 256.0);
        PaintIcon(cr);
        cairo_destroy(cr);
        const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
        Check(status, path);
    }
    const fs::path svg = folder / "hicolor" / "scalable" / "apps" / "velmora2.svg";
    fs::create_directories(svg.parent_path());
    cairo_surface_t* surface = cairo_svg_surface_create(svg.c_str(), 256, 256);
    cairo_t* cr = cairo_create(surface);
    PaintIcon(cr);
    cairo_destroy(cr);
    // Finishing completes the SVG output, so the status has to be read after it to include a
    // failed write.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    Check(status, svg);
}
