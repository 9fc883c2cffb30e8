#pragma once
// The real desktop on Windows: one Win32 window for the game's main window,
// its messages turned into the game's window messages, the keyboard state
// (with XInput controllers) for the input devices. One at a time.
#include <memory>

#include "platform/services/dinput.h"
#include "platform/services/window.h"

namespace platform::windows {

class WindowsDesktop : public WindowBackend, public InputBackend {};

// nullptr, with the reason on standard error, when no window class registers.
std::unique_ptr<WindowsDesktop> OpenWindowsDesktop(bool windowed);

// The window the display draws into (an HWND), nullptr until it exists.
void* DesktopWindow();

// The display's part of painting: called when the window must be drawn again.
void SetRepaint(void (*repaint)());

} // namespace platform::windows
