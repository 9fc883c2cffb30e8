#pragma once
// The real desktop: one SDL window for the game's main window, SDL events
// turned into window messages, the keyboard state for the input devices.
#include <SDL.h>

#include "platform/window.h"

namespace platform::sdl {

struct DesktopOptions {
    bool windowed = false; // an 800 x 600 resizable window instead of full-screen desktop
};

// Installs the SDL desktop as the window backend (and the keyboard source).
// Returns false when SDL's video cannot start.
bool InstallDesktop(const DesktopOptions& options);
void UninstallDesktop();

// The SDL window behind the game's main window; nullptr until it exists.
SDL_Window* DesktopWindow();
bool DesktopWindowed();

} // namespace platform::sdl
