#pragma once
// SDL is started once per subsystem and stopped when the last user lets go.
#include <cstdint>

namespace platform::sdl {

// Starts the SDL subsystems in `flags` (SDL_INIT_VIDEO, SDL_INIT_AUDIO, ...); false on failure.
bool AcquireSubsystems(std::uint32_t flags);
void ReleaseSubsystems(std::uint32_t flags);
const char* LastError();

} // namespace platform::sdl
