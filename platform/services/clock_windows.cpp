// The built-in clocks on Windows, from the C++ library's steady clock (the
// performance counter there); the Windows backend installs the system's own
// performance counter and tick count over them.
#include <chrono>
#include <ctime>

#include "platform/services/clock.h"

namespace platform {

namespace {
std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

std::int64_t RealClock::PerformanceFrequency() {
    return 1'000'000'000;
}
std::int64_t RealClock::PerformanceCounter() {
    return SteadyNanoseconds();
}
std::uint32_t RealClock::MultimediaMilliseconds() {
    return static_cast<std::uint32_t>(SteadyNanoseconds() / 1'000'000);
}
std::uint32_t RealClock::TickCount() {
    return static_cast<std::uint32_t>(SteadyNanoseconds() / 1'000'000);
}
std::int64_t RealClock::CalendarSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace platform
