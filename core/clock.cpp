#include "core/clock.h"

#include "platform/services/clock.h"

bool clockInitialised = false;
std::int32_t counterAvailable = 0;
std::int64_t ticksPerMs = 0;

namespace {
// The multimedia timer is 32 bits and wraps every 49.7 days of uptime; these
// carry the seconds clock on across the wrap so a deadline set just before it
// still comes due.
std::uint32_t lastTimerReading = 0;
std::uint64_t timerWraps = 0;
} // namespace

std::uint32_t GetTimeMs() {
    if (!clockInitialised) {
        clockInitialised = true;
        std::int64_t frequency = 0;
        counterAvailable = platform::QueryPerformanceFrequency(&frequency) ? 1 : 0;
        if (counterAvailable != 0) {
            ticksPerMs = frequency / 1000;
        }
    }
    // Without a counter, or with one slower than a count per millisecond, the
    // multimedia timer still gives milliseconds that grow with real time.
    if (counterAvailable == 0 || ticksPerMs == 0) {
        return platform::timeGetTime();
    }
    std::int64_t count = 0;
    platform::QueryPerformanceCounter(&count);
    return static_cast<std::uint32_t>(count / ticksPerMs);
}

double GetTimeSeconds() {
    const std::uint32_t reading = platform::timeGetTime();
    if (reading < lastTimerReading) {
        ++timerWraps;
    }
    lastTimerReading = reading;
    const std::uint64_t extended = (timerWraps << 32) | reading;
    return static_cast<double>(extended) * 0.001;
}

bool DeadlinePassed(double deadline) {
    return deadline - GetTimeSeconds() < 0.0;
}

void ResetClocks() {
    clockInitialised = false;
    counterAvailable = 0;
    ticksPerMs = 0;
    lastTimerReading = 0;
    timerWraps = 0;
}
