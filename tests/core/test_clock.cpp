/*
 * Runs the clock functions on a virtual clock, so counter frequency, start values and elapsed time
 * are exact inputs. The first GetTimeMs call derives the counter's divisor and caches it for later
 * calls, while GetTimeSeconds and DeadlinePassed follow the multimedia timer. Because the cache is
 * global, the fixture resets it around each test, and a new frequency changes the divisor only
 * after a reset.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/clock.h"
#include "core/game_state.h"
#include "platform/services/clock.h"

namespace {

class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetClockSource(&clock);
        ResetClocks();
    }
    void TearDown() override {
        // Takes the global pointer off the fixture's clock before that member is destroyed.
        platform::SetClockSource(nullptr);
        ResetClocks();
    }
    platform::VirtualClock clock;
};

TEST_F(ClockTest, MillisecondsComeFromTheCounterDividedByItsCountsPerMillisecond) {
    clock.SetFrequency(10'000'000);
    clock.AdvanceMilliseconds(1234);
    EXPECT_EQ(GetTimeMs(), 1234u);
    EXPECT_TRUE(clockInitialised);
    EXPECT_EQ(counterAvailable, 1);
    EXPECT_EQ(ticksPerMs, 10'000);
}

TEST_F(ClockTest, AFrequencyNotAMultipleOfAThousandRunsFast) {
    // 1999 / 1000 truncates to a divisor of 1, so the 999 counts left over read as extra
    // milliseconds.
    clock.SetFrequency(1999);
    clock.AdvanceMilliseconds(1000);
    EXPECT_EQ(GetTimeMs(), 1999u); // one count per "millisecond": a second reads as 1999 ms
    EXPECT_EQ(ticksPerMs, 1);
}

TEST_F(ClockTest, TheSetUpRunsOnceWhateverTheCounterDoesLater) {
    clock.SetFrequency(1'000'000);
    // This reading fixes the divisor at 1000; the 1,000,000 counts of the later half second then
    // read as 1000 ms, not 500.
    GetTimeMs();
    clock.SetFrequency(2'000'000); // the counter now runs twice as fast
    clock.AdvanceMilliseconds(500);
    EXPECT_EQ(GetTimeMs(), 1000u);
    EXPECT_EQ(ticksPerMs, 1000);
}

TEST_F(ClockTest, MillisecondsWrapAndUnsignedDifferencesStillMeasureTheTimeBetween) {
    clock.SetFrequency(1000);
    // The divisor is 1, so the counter itself is the reading: 2^32 - 10 plus 25 is 2^32 + 15,
    // which keeps 15 in 32 bits.
    clock.SetCounterStart((std::int64_t{1} << 32) - 10);
    const std::uint32_t before = GetTimeMs();
    EXPECT_EQ(before, 0xFFFF'FFF6u);
    clock.AdvanceMilliseconds(25);
    const std::uint32_t after = GetTimeMs();
    EXPECT_EQ(after, 15u);
    EXPECT_EQ(after - before, 25u);
}

// A machine without a usable counter still gets milliseconds that grow with
// real time: those of the multimedia timer.
TEST_F(ClockTest, WithoutAUsableCounterMillisecondsFollowTheMultimediaTimer) {
    // All three give a divisor of 0 in whole numbers, which can't be divided by.
    for (const std::int64_t frequency : {std::int64_t{0}, std::int64_t{1}, std::int64_t{999}}) {
        SCOPED_TRACE(frequency);
        ResetClocks();
        clock.SetFrequency(frequency);
        clock.SetMultimediaStart(5000);
        const std::uint32_t first = GetTimeMs();
        EXPECT_EQ(first, platform::timeGetTime());
        clock.AdvanceMilliseconds(40);
        EXPECT_EQ(GetTimeMs() - first, 40u);
    }
}

TEST_F(ClockTest, SecondsAreTheMultimediaMillisecondsTimesAThousandth) {
    clock.SetMultimediaStart(500);
    EXPECT_EQ(GetTimeSeconds(), 0.5);
    clock.SetMultimediaStart(0xFFFF'FFFFu); // the largest reading converts without loss
    EXPECT_EQ(GetTimeSeconds(), 4294967295.0 * 0.001);
}

TEST_F(ClockTest, SecondsKeepGrowingAcrossTheWrapOfTheMultimediaTimer) {
    clock.SetMultimediaStart(0xFFFF'FFFFu - 999); // one second before the wrap
    const double deadline = GetTimeSeconds() + 3.0;
    double previous = GetTimeSeconds();
    for (int step = 0; step < 40; ++step) {
        clock.AdvanceMilliseconds(100);
        const double now = GetTimeSeconds();
        EXPECT_GT(now, previous);
        previous = now;
    }
    EXPECT_EQ(platform::timeGetTime(), 3000u); // the timer itself has wrapped
    // 4000 ms from 1000 ms before the wrap end 3000 ms after it, and 2^32 ms are 4294967.296 s.
    EXPECT_DOUBLE_EQ(previous, 4294967.296 + 3.0);
    EXPECT_TRUE(DeadlinePassed(deadline));
}

TEST_F(ClockTest, ADeadlinePassesOnlyOnceTheClockIsBeyondIt) {
    clock.SetMultimediaStart(10'000);
    // 10,000 ms is exactly 10.0, and equal does not count as passed.
    EXPECT_FALSE(DeadlinePassed(10.0));
    clock.AdvanceMilliseconds(500);
    EXPECT_TRUE(DeadlinePassed(10.0));
    EXPECT_TRUE(DeadlinePassed(0.0));
}

TEST_F(ClockTest, ResettingTheGameVariablesResetsTheClocks) {
    GetTimeMs();
    ResetGameVariables();
    EXPECT_FALSE(clockInitialised);
    EXPECT_EQ(counterAvailable, 0);
    EXPECT_EQ(ticksPerMs, 0);
}

} // namespace
