#pragma once
// Real message boxes on the desktop: SDL's, or standard error where none can be shown.
#include <memory>

#include "platform/services/message_box.h"

namespace platform::sdl {

std::unique_ptr<MessageBoxBackend> CreateMessageBoxes();

} // namespace platform::sdl
