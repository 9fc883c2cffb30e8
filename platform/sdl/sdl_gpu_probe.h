#pragma once
// Whether a window's desktop can draw with a graphics processor. Where the
// only OpenGL is a software one (a virtual X server, a desktop without GPU
// drivers), an accelerated renderer only adds a copy, a conversion and a pool
// of drawing threads to every frame, and costs tens of milliseconds to start.
#include <SDL.h>

namespace platform::sdl {

// True when the window's video driver offers no hardware drawing: SDL's
// in-memory drivers, an X server without direct rendering, or Mesa told to
// draw in software.
bool OnlySoftwareDrawing(SDL_Window* window);

} // namespace platform::sdl
