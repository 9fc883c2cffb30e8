#pragma once
// The boxes that end a failed start-up.
#include <cstdint>

#include "platform/services/window.h"
#include "platform/support/result.h"

// Shows the formatted message (at most 127 characters) in a box titled
// "Velmora 2", after releasing graphics and input; logs it, destroys the
// window and hands `code` back.
platform::HResult FatalError(platform::WindowHandle window, platform::HResult code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Hides the window, shows `text` in a box titled "Altoria 1.7" and destroys the window.
void AudioError(platform::WindowHandle window, const char* text);
