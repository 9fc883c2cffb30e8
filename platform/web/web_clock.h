#pragma once
// The browser's clocks: performance.now() for the counter and the two
// millisecond timers (from the page's start), Date for the calendar.
#include "platform/services/clock.h"

namespace platform::web {

class WebClock final : public ClockSource {
  public:
    std::int64_t PerformanceFrequency() override { return 1'000'000; }
    std::int64_t PerformanceCounter() override;
    std::uint32_t MultimediaMilliseconds() override;
    std::uint32_t TickCount() override;
    std::int64_t CalendarSeconds() override;
};

} // namespace platform::web
