/*
 * Paints the two street pictures, an 800 by 600 backdrop and an 800 by 20 ground strip. The
 * backdrop's horizon and skyline both sit at 580, which leaves exactly the strip's 20 rows below
 * them. Each picture is built from back to front, since later fills cover earlier ones.
 */
#include "drawing.h"
#include "pictures.h"
#include "scenery.h"

Picture DrawBackground() {
    return DrawSingle(800, 600, [](cairo_t* cr) {
        PaintEveningSky(cr, 800, {.horizonY = 580, .seed = 11, .cloudCount = 6});
        PaintFarSkyline(cr, 800, 580, 23);
        // below the ground strip's line, never seen behind the ground but kept solid
        SetColour(cr, 0x2a2238);
        cairo_rectangle(cr, 0, 580, 800, 20);
        cairo_fill(cr);
    });
}

Picture DrawGround() {
    return DrawSingle(800, 20, [](cairo_t* cr) {
        // kerb, pavement, then the road with its lane marks
        SetColour(cr, 0xb8ad98);
        cairo_rectangle(cr, 0, 0, 800, 2);
        cairo_fill(cr);
        SetColour(cr, 0x857a70);
        cairo_rectangle(cr, 0, 2, 800, 5);
        cairo_fill(cr);
        // One-pixel joints every 20 pixels turn the flat pavement band into slabs.
        SetColour(cr, 0x5f5650);
        for (int x = 0; x < 800; x += 20) {
            cairo_rectangle(cr, x, 2, 1, 5);
            cairo_fill(cr);
        }
        SetColour(cr, 0x4a423e);
        cairo_rectangle(cr, 0, 7, 800, 1);
        cairo_fill(cr);
        cairo_pattern_t* road = cairo_pattern_create_linear(0, 8, 0, 20);
        AddStop(road, 0, 0x3c3a44);
        AddStop(road, 1, 0x26252d);
        cairo_set_source(cr, road);
        cairo_rectangle(cr, 0, 8, 800, 12);
        cairo_fill(cr);
        cairo_pattern_destroy(road);
        Rng rng(5);
        for (int i = 0; i < 260; ++i) {
            SetColour(cr, rng.Uniform() < 0.5 ? 0x4c4a55 : 0x1e1d24);
            cairo_rectangle(cr, static_cast<int>(rng.Range(0, 800)), static_cast<int>(rng.Range(9, 20)), 1,
                            1);
            cairo_fill(cr);
        }
        SetColour(cr, 0xd9c25a);
        // Marks of 20 with gaps of 20, the last one from 770 to 790, so both ends keep a margin of
        // 10.
        for (int x = 10; x < 800; x += 40) {
            cairo_rectangle(cr, x, 13, 20, 2);
            cairo_fill(cr);
        }
    });
}
