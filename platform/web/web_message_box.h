#pragma once
// Message boxes as a modal panel over the canvas: the call returns when the
// player has closed it.
#include <memory>

#include "platform/services/message_box.h"

namespace platform::web {

std::unique_ptr<MessageBoxBackend> CreateMessageBoxes();

} // namespace platform::web
