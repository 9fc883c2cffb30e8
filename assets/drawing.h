#pragma once
// Small drawing helpers shared by every picture: colours, shapes, lettering.
#include <cairo.h>

#include <cstdint>
#include <string>

#include "rng.h"

// Colours are written 0xRRGGBB.
void SetColour(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0);
void AddStop(cairo_pattern_t* pattern, double offset, std::uint32_t rgb, double alpha = 1.0);
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t);

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r);

enum class Face { Sans, SansBold, CondensedBold, SerifBold, SerifBoldItalic };

struct Lettering {
    Face face = Face::SansBold;
    double size = 24;
    std::uint32_t top = 0xfff4b0; // fill gradient, top to bottom
    std::uint32_t bottom = 0xf08a1c;
    std::uint32_t outline = 0x2a1206;
    double outlineWidth = 3;
    double shadowOffset = 0; // a dark copy below right; 0 for none
    std::uint32_t shadow = 0x000000;
    double stretch = 1; // horizontal scale of the letters alone; the outline keeps its width
};

struct TextBox {
    double width;
    double inkTop; // ink extents relative to the baseline origin
    double inkBottom;
    double inkLeft;
};

void SelectFace(cairo_t* cr, Face face, double size);
TextBox MeasureText(cairo_t* cr, const Lettering& style, const std::string& text);
// Draws text with its left ink edge at x and the middle of its capitals at centreY.
void DrawLettering(cairo_t* cr, const Lettering& style, const std::string& text, double x, double centreY);
// The same, centred horizontally on centreX.
void DrawLetteringCentred(cairo_t* cr, const Lettering& style, const std::string& text, double centreX,
                          double centreY);
// Plain text, baseline at y, no outline.
void DrawPlainText(cairo_t* cr, Face face, double size, std::uint32_t colour, const std::string& text,
                   double x, double y);
double PlainTextWidth(cairo_t* cr, Face face, double size, const std::string& text);
