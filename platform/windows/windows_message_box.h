#pragma once
// Message boxes on Windows: MessageBoxW, its texts turned from the game's
// Windows-1251 into UTF-16, owned by the game's window while it is shown.
#include <memory>

#include "platform/services/message_box.h"

namespace platform::windows {

std::unique_ptr<MessageBoxBackend> CreateMessageBoxes();

} // namespace platform::windows
