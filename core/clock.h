#pragma once
// The game's two clocks: milliseconds from the performance counter for motion
// and animation, seconds from the multimedia timer for every deadline.
#include <cstdint>

extern bool clockInitialised;
extern std::int32_t counterAvailable;
extern std::int64_t ticksPerMs;

// Milliseconds on the counter's time base; wraps after 2^32 ms, so callers only
// take unsigned 32-bit differences.
std::uint32_t GetTimeMs();

// Multimedia timer milliseconds times 0.001.
double GetTimeSeconds();

// A deadline D has passed once D minus the seconds clock is below zero.
bool DeadlinePassed(double deadline);

// Forgets the one-time counter set-up and the timer's wrap count.
void ResetClocks();
