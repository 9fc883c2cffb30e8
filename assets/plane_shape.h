#pragma once
#include <cairo.h>

// The game's plane in vector form, 80 x 25 units facing right, for pictures
// that show it larger than the sprite.
void PaintPlaneShape(cairo_t* cr, int propellerFrame);
