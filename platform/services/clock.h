#pragma once
// The system clocks the game reads: the performance counter, the multimedia
// timer, the tick count and the calendar time. Each comes from the current
// clock source: the real clocks of this machine, or a virtual clock that a test
// or the scenario runner sets and advances.
#include <cstdint>

namespace platform {

class ClockSource {
  public:
    virtual ~ClockSource() = default;
    virtual std::int64_t PerformanceFrequency() = 0; // counts per second; 0 = no counter
    virtual std::int64_t PerformanceCounter() = 0;
    virtual std::uint32_t MultimediaMilliseconds() = 0; // milliseconds since system start, wraps
    virtual std::uint32_t TickCount() = 0;              // milliseconds since system start, wraps
    virtual std::int64_t CalendarSeconds() = 0;         // seconds since 1970-01-01 UTC
};

// The machine's own clocks: CLOCK_MONOTONIC for the counter, CLOCK_BOOTTIME for
// the two millisecond timers, time() for the calendar.
class RealClock final : public ClockSource {
  public:
    std::int64_t PerformanceFrequency() override;
    std::int64_t PerformanceCounter() override;
    std::uint32_t MultimediaMilliseconds() override;
    std::uint32_t TickCount() override;
    std::int64_t CalendarSeconds() override;
};

// A clock that moves only when told to. All four readings advance together.
class VirtualClock final : public ClockSource {
  public:
    std::int64_t PerformanceFrequency() override { return frequency_; }
    std::int64_t PerformanceCounter() override;
    std::uint32_t MultimediaMilliseconds() override;
    std::uint32_t TickCount() override;
    std::int64_t CalendarSeconds() override;

    void AdvanceMicroseconds(std::uint64_t us) { elapsedUs_ += us; }
    void AdvanceMilliseconds(std::uint64_t ms) { elapsedUs_ += ms * 1000; }
    std::uint64_t ElapsedMicroseconds() const { return elapsedUs_; }
    std::uint64_t ElapsedMilliseconds() const { return elapsedUs_ / 1000; }

    // Counts per second of the performance counter (0 = the machine has none).
    void SetFrequency(std::int64_t countsPerSecond) { frequency_ = countsPerSecond; }
    // Readings at elapsed time zero.
    void SetCounterStart(std::int64_t counts) { counterStart_ = counts; }
    void SetMultimediaStart(std::uint32_t ms) { multimediaStart_ = ms; }
    void SetTickStart(std::uint32_t ms) { tickStart_ = ms; }
    // The calendar reads `seconds` now and grows with the virtual time from here.
    void SetCalendar(std::int64_t seconds);

  private:
    std::int64_t frequency_ = 10'000'000;
    std::int64_t counterStart_ = 0;
    std::uint32_t multimediaStart_ = 0;
    std::uint32_t tickStart_ = 0;
    std::int64_t calendarBase_ = 1'700'000'000;
    std::uint64_t calendarSetAtUs_ = 0;
    std::uint64_t elapsedUs_ = 0;
};

// Installs the source every reading below comes from; nullptr restores the real clock.
void SetClockSource(ClockSource* source);
ClockSource& CurrentClockSource();

bool QueryPerformanceFrequency(std::int64_t* frequency); // false when there is no counter
bool QueryPerformanceCounter(std::int64_t* count);
std::uint32_t timeGetTime();
std::uint32_t GetTickCount();
std::int64_t CalendarTime(); // what the C library's time() gives

} // namespace platform
