#pragma once
// The display: the display object, the flip chain, the clipper and the 32
// sprite surfaces, from start-up until the main window goes.
#include "platform/services/ddraw.h"
#include "platform/services/window.h"

extern platform::DirectDraw* directDraw;
extern platform::DirectDrawSurface* primarySurface;
extern platform::DirectDrawSurface* backBuffer;
extern platform::DirectDrawClipper* clipper;

// 0 on success, otherwise the failure code after FatalError has reported it.
platform::HResult InitGraphics(platform::WindowHandle window);
platform::HResult CreateSurfaces(platform::WindowHandle window);
// Safe at any time, any number of times.
void ReleaseGraphics();
