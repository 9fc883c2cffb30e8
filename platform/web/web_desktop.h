#pragma once
// The browser tab as the desktop: the game's main window is the page's
// canvas. Key presses, focus and the tab being hidden or shown come from the
// page as window messages (a hidden tab counts as minimised); the keyboard
// state is the page's own record of the keys held.
#include <memory>

#include "platform/services/dinput.h"
#include "platform/services/window.h"

namespace platform::web {

// The page's canvas, events and keys.
class WebDesktop : public WindowBackend, public InputBackend {};

std::unique_ptr<WebDesktop> CreateDesktop();

} // namespace platform::web
