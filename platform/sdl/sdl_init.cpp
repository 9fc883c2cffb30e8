/*
 * Starts and stops SDL subsystems, which SDL itself counts per subsystem.
 */
#include "platform/sdl/sdl_init.h"

#include <SDL.h>

namespace platform::sdl {

bool AcquireSubsystems(std::uint32_t flags) {
    return SDL_InitSubSystem(flags) == 0;
}

void ReleaseSubsystems(std::uint32_t flags) {
    SDL_QuitSubSystem(flags);
    // SDL_Quit shuts everything down, so it waits until no subsystem is running.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit();
    }
}

const char* LastError() {
    return SDL_GetError();
}

} // namespace platform::sdl
