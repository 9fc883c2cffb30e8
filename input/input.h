#pragma once
// The keyboard and mouse: six keys of the keyboard drive the game update.
#include "platform/services/window.h"
#include "platform/support/result.h"

platform::HResult InitInput(platform::WindowHandle window);
platform::HResult CreateDInput(platform::WindowHandle window);
void PollInput();
void SetInputActive(int active);
void ReleaseInput();
