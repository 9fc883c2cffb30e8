#pragma once
// The debugger channel: texts for a developer, never shown to the player and
// never written to the game's log. Goes to standard error when
// VELMORA2_DEBUG_OUTPUT is set; a test may capture it.
#include <functional>
#include <string_view>

namespace platform {

void OutputDebugStringA(const char* text);

// nullptr-like empty function restores the default channel.
void SetDebugOutputSink(std::function<void(std::string_view)> sink);

} // namespace platform
