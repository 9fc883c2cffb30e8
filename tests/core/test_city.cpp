/*
 * Checks how a pending attempt becomes a city grid. PendingAttempt sets the shared game variables
 * and the calendar, GenerateCity then seeds its generator from that calendar second, and the tests
 * compare the grid, the generator state and the plane with known results. A generation uses up the
 * pending flag, so it must be set again before another one.
 */
#include <array>
#include <cstdint>

#include "core/city.h"
#include "tests/core/core_test.h"

namespace {

using CityTest = CoreTest;

using Grid = std::array<std::array<std::int32_t, kCityRows>, kCityColumns>;

// Copies into a std::array because built-in arrays have no element-wise ==, so a whole city can go
// into one EXPECT_EQ.
Grid CurrentGrid() {
    Grid grid{};
    for (int c = 0; c < kCityColumns; ++c) {
        for (int r = 0; r < kCityRows; ++r) {
            grid[c][r] = cityGrid[c][r];
        }
    }
    return grid;
}

// Play has just started an attempt; the calendar reads `seconds`.
void PendingAttempt(platform::VirtualClock& clock, std::int64_t seconds, std::int32_t atLevel) {
    clock.SetCalendar(seconds);
    gameState = STATE_PLAYING;
    level = atLevel;
    cityPending = 1;
}

TEST_F(CityTest, TheGeneratorDrawsTheClassicSequenceFromItsStartState) {
    const std::int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (const std::int32_t value : expected) {
        EXPECT_EQ(NextCityRandom(), value);
    }
}

TEST_F(CityTest, SeedZeroAtLevelOne) {
    PendingAttempt(clock, 0, 1);
    GenerateCity();

    Grid expected{};
    for (const int c : {0, 1, 2, 3, 4, 5, 8, 9, 11, 13, 15, 16, 17, 18}) {
        expected[c][11] = 2;
    }
    for (const int c : {0, 8, 9, 11}) {
        expected[c][10] = 7;
    }
    for (const int c : {3, 5}) {
        expected[c][10] = 4;
    }
    EXPECT_EQ(CurrentGrid(), expected);
    EXPECT_EQ(columnHeight, -1); // column 19 is empty

    // Counts the draws: seed 0 and 26 calls must reach the state that a generation leaves. The
    // second generation starts from that advanced state, so without reseeding it would end
    // elsewhere.
    SeedCityRandom(0);
    for (int i = 0; i < 26; ++i) {
        NextCityRandom();
    }
    const std::uint32_t after26Draws = cityRandomState;
    PendingAttempt(clock, 0, 1);
    GenerateCity();
    EXPECT_EQ(cityRandomState, after26Draws);
}

TEST_F(CityTest, SeedZeroAtLevelFive) {
    PendingAttempt(clock, 0, 5);
    GenerateCity();
    // Listed from the ground up: floor 0 is row 11 and floor 5 is row 6, since row 0 is the top.
    const std::int32_t column5[] = {2, 3, 1, 6, 6, 7};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(cityGrid[5][11 - k], column5[k]) << "floor " << k;
    }
    for (const int c : {2, 15, 18, 19}) {
        for (int r = 0; r < kCityRows; ++r) {
            EXPECT_EQ(cityGrid[c][r], 0) << "column " << c << " row " << r;
        }
    }
    for (int c = 0; c < kCityColumns; ++c) {
        for (int r = 0; r < 6; ++r) {
            EXPECT_EQ(cityGrid[c][r], 0) << "column " << c << " row " << r;
        }
    }
}

TEST_F(CityTest, TheGridIsStoredColumnByColumn) {
    cityGrid[1][0] = 9;
    EXPECT_EQ((&cityGrid[0][0])[12], 9);
}

TEST_F(CityTest, AGenerationClearsThePendingFlagAndPutsThePlaneAtItsStart) {
    PendingAttempt(clock, 1'700'000'000, 3);
    plane.x = 123;
    plane.y = 456;
    GenerateCity();
    EXPECT_EQ(cityPending, 0);
    EXPECT_EQ(plane.x, 0);
    EXPECT_EQ(plane.y, -4);
}

TEST_F(CityTest, TwoGenerationsInTheSameSecondBuildTheSameCity) {
    PendingAttempt(clock, 1'700'000'123, 5);
    GenerateCity();
    const Grid first = CurrentGrid();
    StartAttempt();
    // 400 ms stay inside the same calendar second, so the seed is the same.
    clock.AdvanceMilliseconds(400);
    GenerateCity();
    EXPECT_EQ(CurrentGrid(), first);
}

TEST_F(CityTest, NothingHappensUnlessACityIsPendingDuringPlay) {
    struct Case {
        std::int32_t state, pending;
    };
    // Each case breaks one of the two conditions; the untouched generator state 1 shows that not
    // even a seed was set.
    for (const Case c :
         {Case{STATE_PLAYING, 0}, Case{STATE_MENU, 1}, Case{STATE_OPTIONS, 1}, Case{STATE_CREDITS, 1}}) {
        SCOPED_TRACE(c.state);
        Restart();
        gameState = c.state;
        cityPending = c.pending;
        GenerateCity();
        EXPECT_EQ(cityRandomState, 1u);
        EXPECT_EQ(CurrentGrid(), Grid{});
        EXPECT_EQ(cityPending, c.pending);
        EXPECT_EQ(plane.y, 0);
    }
}

} // namespace
