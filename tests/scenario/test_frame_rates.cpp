// The same level played at the frame rates of fast and slow displays and
// machines: the plane keeps its speed, bombs never leave a brick floating, and
// the plane lands and finishes the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/scenario/sim_run.h"

using scenario::GameSnapshot;
using scenario::RunSim;

namespace {
constexpr int kPlane = 2, kLandedPlane = 14;
constexpr int kLongestUpdateMs = 80;

// A brick with an empty cell below it: towers stand on the ground.
bool HasFloatingBrick(const GameSnapshot& s) {
    for (const auto& column : s.cityGrid) {
        for (std::size_t row = 0; row + 1 < column.size(); ++row) {
            if (column[row] != 0 && column[row + 1] == 0) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

class FrameRate : public ::testing::TestWithParam<int> {};

TEST_P(FrameRate, PlaysTheSameLevelToItsLanding) {
    const int step = GetParam();
    // A city that Space held from the first frame bombs clear at every step
    // of the table; a slower rate plays as the longest update, so it takes longer.
    const int seconds = 64 * std::max(step, kLongestUpdateMs) / kLongestUpdateMs + 2;
    std::string script =
        "calendar 34\nstep " + std::to_string(step) + "\nframes 2\ntap enter\nframes 2\npress space\n";
    for (int i = 0; i < seconds; ++i) {
        script += "wait 1000\nstate s" + std::to_string(i) + "\n";
    }
    const auto run = RunSim("frame-rate-" + std::to_string(step), script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // On the first pass, high above the city: from 1 s to 2 s into the level.
    const int turns = (1000 + step - 1) / step;
    const int playedMs = turns * std::min(step, kLongestUpdateMs);
    const int covered = run.State("s1").sprites[kPlane].x - run.State("s0").sprites[kPlane].x;
    EXPECT_GE(covered, playedMs / 4) << "a quarter of a pixel per millisecond";
    EXPECT_LE(covered, (playedMs + 3) / 4);
    if (step == 16) {
        EXPECT_EQ(covered, 252) << "4 px a frame at 16 ms, as ever";
    }

    int landed = -1, nextLevel = -1;
    for (int i = 0; i < seconds && nextLevel < 0; ++i) {
        const auto s = run.State("s" + std::to_string(i));
        ASSERT_EQ(s["crashed"], 0) << "crashed by " << i + 1 << " s";
        ASSERT_FALSE(HasFloatingBrick(s)) << "a brick floats at " << i + 1 << " s";
        if (landed < 0 && s.sprites[kLandedPlane].visible == 1) {
            landed = i;
            EXPECT_GE(s.sprites[kLandedPlane].y, 520);
            EXPECT_LT(s.sprites[kLandedPlane].y, 580) << "landed on the ground, not below it";
        }
        if (s["level"] == 2) {
            nextLevel = i;
        }
    }
    ASSERT_GE(landed, 0) << "the plane never landed";
    EXPECT_GT(nextLevel, landed) << "the landing never finished level 1";
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameRate, ::testing::Values(1, 3, 7, 16, 33, 44, 59, 83, 150),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// Space held over the same cities for two minutes each crashes the plane as
// often on a 17-frames-a-second display as at 60: a long frame asks for and
// drops bombs as the short frames it stands for would.
TEST(FrameRate, HeldSpaceCrashesAsOftenAtSeventeenFramesASecondAsAtSixty) {
    const auto crashes = [](int step) {
        int n = 0;
        for (const long long city :
             {1700000100LL, 1700000200LL, 1700000300LL, 1700000400LL, 1700000500LL, 1700000600LL}) {
            const auto run = RunSim("held-space-" + std::to_string(step) + "-" + std::to_string(city),
                                    "calendar " + std::to_string(city) + "\nstep " + std::to_string(step) +
                                        "\nframes 3\ntap enter\nframes 2\npress space\nwait 120000\n");
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            const auto sounds = run.EventsStartingWith("sound ");
            n += static_cast<int>(std::count(sounds.begin(), sounds.end(), "sound 5")); // the crash
        }
        return n;
    };
    const int at60 = crashes(16);
    const int at17 = crashes(59);
    EXPECT_GT(at60, 0) << "held Space is meant to lose now and then";
    EXPECT_LE(std::abs(at17 - at60), 1) << at60 << " crashes at 16 ms frames, " << at17 << " at 59 ms";
}
