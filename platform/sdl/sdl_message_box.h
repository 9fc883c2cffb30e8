#pragma once
// Real message boxes on the desktop: SDL's, or standard error where none can be shown.
namespace platform::sdl {

void InstallMessageBoxes();
void UninstallMessageBoxes();

} // namespace platform::sdl
