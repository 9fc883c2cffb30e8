#pragma once
// The real desktop: one SDL window for the game's main window, SDL events
// turned into window messages, the keyboard state for the input devices.
#include <SDL.h>

#include <functional>
#include <memory>

#include "platform/services/dinput.h"
#include "platform/services/window.h"

namespace platform::sdl {

struct DesktopOptions {
    bool windowed = false; // an 800 x 600 resizable window instead of full-screen desktop
};

// The desktop's windows and events, and its keyboard. One at a time.
class SdlDesktop : public WindowBackend, public InputBackend {};

// Starts SDL's video for the desktop; nullptr, with the reason on standard
// error, when it cannot start.
std::unique_ptr<SdlDesktop> OpenDesktop(const DesktopOptions& options);

// A replay to watch: what the desktop does no longer reaches the game, which
// gets its messages from `pump` instead (called where the desktop's events
// would be turned into messages). Esc or closing the window calls `ended`.
void PlayDemo(std::function<void(bool wait)> pump, std::function<void()> ended);
// In a replay: handles what happened on the desktop since the last call,
// without waiting.
void PollDemoEvents();

// The SDL window behind the game's main window; nullptr until it exists.
SDL_Window* DesktopWindow();
bool DesktopWindowed();

} // namespace platform::sdl
