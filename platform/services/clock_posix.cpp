// The machine's own clocks on Linux: the boot-time clock keeps counting while
// the machine sleeps, as the Windows timers the game was written for do.
#include <ctime>

#include "platform/services/clock.h"

namespace platform {

namespace {
std::int64_t Nanoseconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
} // namespace

std::int64_t RealClock::PerformanceFrequency() {
    return 1'000'000'000;
}
std::int64_t RealClock::PerformanceCounter() {
    return Nanoseconds(CLOCK_MONOTONIC);
}
std::uint32_t RealClock::MultimediaMilliseconds() {
    return static_cast<std::uint32_t>(Nanoseconds(CLOCK_BOOTTIME) / 1'000'000);
}
std::uint32_t RealClock::TickCount() {
    return static_cast<std::uint32_t>(Nanoseconds(CLOCK_BOOTTIME) / 1'000'000);
}
std::int64_t RealClock::CalendarSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace platform
