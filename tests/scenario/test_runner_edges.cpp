// The scenario runner at the edges of its commands: a clock that stands still
// or jumps a day, Esc before the program runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/scenario/sim_run.h"

using scenario::RunSim;

namespace {
// The plane's index in a snapshot's sprites, read for its position and its visible flag.
constexpr int kPlane = 2;
} // namespace

TEST(RunnerEdges, StepZeroLeavesTheClockAndTheGameReusesTheLastDelta) {
    // The first three frames after Enter leave the clock running, so the game holds a 16 ms delta
    // when the step drops to 0. The closing wait 0 is accepted even then, as it asks for no time
    // to pass.
    const auto run = RunSim("step-zero", "frames 2\ntap enter\nframes 3\nstate moving\n"
                                         "step 0\nframes 3\nwait 0\nstate still\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto moving = run.State("moving");
    const auto still = run.State("still");
    ASSERT_EQ(still["gameState"], 1);
    EXPECT_EQ(still["frameDeltaMs"], 16);
    // At 16 ms the plane flies 4 px an update, so three updates make 12; a delta of 0 would leave
    // it where it was.
    EXPECT_EQ(still.sprites[kPlane].x - moving.sprites[kPlane].x, 12) << "three updates of the last 16 ms";
}

TEST(RunnerEdges, AWaitThatStepZeroWouldNeverEndIsAScriptError) {
    const auto run = RunSim("step-zero-wait", "frames 1\nstep 0\nframes 2\nwait 5\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find(":4: wait 5: never ends: with step 0 no time passes"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(run.events.empty()) << "nothing may run";
}

TEST(RunnerEdges, EscTappedBeforeTheFirstFramesReachesTheProgramWhenItStarts) {
    // At the title, Esc puts the title's pictures back: the plane that starts
    // visible under the title picture is hidden, the intro flag cleared.
    const auto run = RunSim("escape-first", "tap escape\nframes 1\nstate s\n");
    // The same frame without the tap is the control: it shows both values start at 1, so the zeros
    // below come from Esc.
    const auto plain = RunSim("escape-none", "frames 1\nstate s\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    EXPECT_EQ(plain.State("s").sprites[kPlane].visible, 1);
    EXPECT_EQ(plain.State("s")["levelIntroPending"], 1);
    EXPECT_EQ(run.State("s").sprites[kPlane].visible, 0);
    EXPECT_EQ(run.State("s")["levelIntroPending"], 0);
}

TEST(RunnerEdges, ADayLongStepIsOneTurnAfterWhichTheWhistleIsOverAndTheSongGoesOn) {
    constexpr long long kDay = 86'400'000;
    const auto run = RunSim("day-step", "calendar 1700000000\nframes 2\ntap enter\nframes 2\n"
                                        "press space\nframes 40\nrelease space\n"
                                        "step 86400000\nframes 1\nstep 16\nframes 300\nstate after\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // An event line opens with its time in milliseconds, and atoll stops at the space after it.
    const auto at = [](const std::string& event) { return std::atoll(event.c_str()); };
    long long whistle = -1, blast = -1;
    for (const auto& e : run.events) {
        // The space before the name keeps the match to a whole word. The first whistle is kept, as
        // holding space may drop more bombs.
        if (e.ends_with(" sound 3") && whistle < 0) {
            whistle = at(e);
        }
        // Bursts from before the jump are passed over; of the later ones the last is kept.
        if (e.ends_with(" sound 0") && at(e) > kDay) {
            blast = at(e);
        }
        EXPECT_FALSE(e.ends_with(" sound-stop 3")) << "the whistle ran to its end during the day: " << e;
    }
    EXPECT_GE(whistle, 0);
    EXPECT_LT(whistle, kDay) << "the bomb was dropped before the day";
    EXPECT_GT(blast, kDay) << "and it burst after it";
    // Guards the index below, which would wrap round with fewer than two events.
    ASSERT_GE(run.events.size(), 2u);
    EXPECT_TRUE(run.events[run.events.size() - 2].ends_with(" music-stop")) << "the song played to the end";
    EXPECT_EQ(run.State("after")["frameDeltaMs"], 16) << "the day's delta is not used";
}
