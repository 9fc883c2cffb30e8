#pragma once
// Message boxes as a modal panel over the canvas: the call returns when the
// player has closed it.
namespace platform::web {

void InstallMessageBoxes();
void UninstallMessageBoxes();

} // namespace platform::web
