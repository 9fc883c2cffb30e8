/*
 * Reads the browser's clocks, scaling milliseconds to the units ClockSource asks for.
 */
#include "platform/web/web_clock.h"

#include <emscripten.h>

#include <cmath>

namespace platform::web {

namespace {
EM_JS(double, page_date_now, (), { return Date.now(); });
} // namespace

std::int64_t WebClock::PerformanceCounter() {
    // Milliseconds times 1000 are microseconds, matching the frequency of 1,000,000.
    return static_cast<std::int64_t>(std::floor(emscripten_get_now() * 1000.0));
}

std::uint32_t WebClock::MultimediaMilliseconds() {
    // Going through 64 bits makes the value wrap at 2^32 milliseconds, about 49.7 days; a direct
    // cast of a larger double would be undefined.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

std::uint32_t WebClock::TickCount() {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

std::int64_t WebClock::CalendarSeconds() {
    return static_cast<std::int64_t>(std::floor(page_date_now() / 1000.0));
}

} // namespace platform::web
