/*
 * Decides whether a window can only be drawn to in software, from the SDL video driver's name and,
 * on X11, from an environment variable and the server's extensions. OnlySoftwareDrawing tries the
 * name first and queries the X server last. Where it cannot tell, it answers false, so hardware
 * drawing stays the assumption.
 */
#include "platform/sdl/sdl_gpu_probe.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform::sdl {

namespace {

bool Named(const char* driver, const char* name) {
    return std::strcmp(driver, name) == 0;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// GPU drivers reach an X server through one of these extensions; a server that
// offers none of them leaves OpenGL to Mesa's software rasteriser.
bool X11HasDirectRendering(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version to know which layout of the struct the caller was built with, so it
    // must be set before the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr) {
        return true;
    }
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0;
        int event = 0;
        int error = 0;
        if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) {
            return true;
        }
    }
    return false;
}
#endif

} // namespace

bool OnlySoftwareDrawing(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || window == nullptr) {
        return false;
    }
    if (Named(driver, "dummy") || Named(driver, "offscreen")) {
        return true;
    }
    if (!Named(driver, "x11")) {
        return false;
    }
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // Unset, empty and "0" do not force software; "1" or other text does.
    if (forced != nullptr && *forced != '\0' && !Named(forced, "0")) {
        return true;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    return !X11HasDirectRendering(window);
#else
    return false;
#endif
}

} // namespace platform::sdl
