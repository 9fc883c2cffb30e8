/*
 * Sends the clock calls to the installed source, or to the real clock when there is none.
 * VirtualClock works out its readings from one count of elapsed microseconds, so advancing that
 * count moves them together.
 */
#include "platform/services/clock.h"

namespace platform {

namespace {
RealClock& Real() {
    static RealClock real;
    return real;
}

ClockSource* current = nullptr;
} // namespace

std::int64_t VirtualClock::PerformanceCounter() {
    // counts = elapsed seconds * frequency, computed without overflow for long runs
    const auto us = static_cast<std::int64_t>(elapsedUs_);
    // Whole seconds and the remainder are scaled apart: 2,500,000 us at 10,000,000 counts per
    // second adds 20,000,000 and 5,000,000 counts to the start value.
    return counterStart_ + (us / 1'000'000) * frequency_ + (us % 1'000'000) * frequency_ / 1'000'000;
}
std::uint32_t VirtualClock::MultimediaMilliseconds() {
    // The cast keeps the low 32 bits, so the reading wraps after 2^32 ms, about 49.7 days.
    return multimediaStart_ + static_cast<std::uint32_t>(elapsedUs_ / 1000);
}
std::uint32_t VirtualClock::TickCount() {
    return tickStart_ + static_cast<std::uint32_t>(elapsedUs_ / 1000);
}
std::int64_t VirtualClock::CalendarSeconds() {
    return calendarBase_ + static_cast<std::int64_t>((elapsedUs_ - calendarSetAtUs_) / 1'000'000);
}
void VirtualClock::SetCalendar(std::int64_t seconds) {
    calendarBase_ = seconds;
    calendarSetAtUs_ = elapsedUs_;
}

void SetClockSource(ClockSource* source) {
    current = source;
}
ClockSource& CurrentClockSource() {
    return current ? *current : Real();
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    *frequency = CurrentClockSource().PerformanceFrequency();
    return *frequency != 0;
}
bool QueryPerformanceCounter(std::int64_t* count) {
    *count = CurrentClockSource().PerformanceCounter();
    return true;
}
std::uint32_t timeGetTime() {
    return CurrentClockSource().MultimediaMilliseconds();
}
std::uint32_t GetTickCount() {
    return CurrentClockSource().TickCount();
}
std::int64_t CalendarTime() {
    return CurrentClockSource().CalendarSeconds();
}

} // namespace platform
