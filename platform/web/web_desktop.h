#pragma once
// The browser tab as the desktop: the game's main window is the page's
// canvas. Key presses, focus and the tab being hidden or shown come from the
// page as window messages (a hidden tab counts as minimised); the keyboard
// state is the page's own record of the keys held.
namespace platform::web {

// Installs the page as the window backend and the keyboard source.
void InstallDesktop();
void UninstallDesktop();

} // namespace platform::web
