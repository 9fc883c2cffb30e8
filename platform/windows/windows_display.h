#pragma once
// The display on the Windows desktop: each flipped picture converted into a
// 32-bit device-independent bitmap (only the rows that changed), drawn into
// the game's window scaled with its aspect kept and black bars, at most once
// per display refresh with a precise wait.
#include <memory>

#include "platform/services/display_output.h"

namespace platform::windows {

std::unique_ptr<DisplayOutput> CreateDisplay();

} // namespace platform::windows
