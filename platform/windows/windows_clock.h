#pragma once
// The clocks on Windows: the performance counter, the tick count of
// GetTickCount64 (for the game's millisecond timers too) and the calendar.
#include <memory>

#include "platform/services/clock.h"

namespace platform::windows {

std::unique_ptr<ClockSource> CreateClock();

} // namespace platform::windows
