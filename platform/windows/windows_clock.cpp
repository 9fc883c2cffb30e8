#include "platform/windows/windows_clock.h"

#include <ctime>

#include <windows.h>

namespace platform::windows {

namespace {
class Clock final : public ClockSource {
  public:
    std::int64_t PerformanceFrequency() override {
        LARGE_INTEGER f;
        return ::QueryPerformanceFrequency(&f) ? f.QuadPart : 0;
    }
    std::int64_t PerformanceCounter() override {
        LARGE_INTEGER c;
        ::QueryPerformanceCounter(&c);
        return c.QuadPart;
    }
    // timeGetTime counts what GetTickCount64 counts, more finely on old
    // systems; both wrap at 32 bits for the game as its own calls did.
    std::uint32_t MultimediaMilliseconds() override { return static_cast<std::uint32_t>(::GetTickCount64()); }
    std::uint32_t TickCount() override { return static_cast<std::uint32_t>(::GetTickCount64()); }
    std::int64_t CalendarSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
};
} // namespace

std::unique_ptr<ClockSource> CreateClock() {
    return std::make_unique<Clock>();
}

} // namespace platform::windows
