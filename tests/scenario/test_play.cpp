/*
 * Plays scripted games in the simulator and judges them by the snapshots, events and pictures that
 * each run leaves behind. A test hands RunSim a run name and a script, insists on exit code 0
 * before it reads further, and then looks results up by the names the script gave them. Long games
 * are sampled at a fixed interval through Snapshots, so their checks work on the first sample that
 * shows an event, not on its exact moment. The tests share nothing but the sprite numbers and that
 * helper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/scenario/sim_run.h"

using scenario::RunSim;

namespace {
// Indexes into a snapshot's sprites. They must agree with the numbering the game uses, or a check
// silently looks at another sprite.
constexpr int kPlane = 2, kBomb = 3, kGameOver = 13, kLandedPlane = 14, kLevelLabel = 15, kLevelDigit = 16;

TEST(Play, ABombFallingAtEscapeIsGoneInTheNextGame) {
    // Space is released before Esc, so no held key can drop a bomb in the second game. The "fresh"
    // snapshot comes before Space is pressed again, so a bomb seen there could only be left over.
    const auto run =
        RunSim("escape-bomb", "calendar 1700000000\nframes 2\ntap enter\npress space\nwait 1500\n"
                              "state falling\nrelease space\ntap escape\nframes 15\ntap enter\n"
                              "frames 2\nstate fresh\npress space\nframes 3\nstate first\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto falling = run.State("falling");
    // An assertion, because without a bomb in the air at Esc the rest of the test would prove
    // nothing.
    ASSERT_EQ(falling["bombFalling"], 1);
    ASSERT_GT(falling.sprites[kBomb].y, 300) << "the bomb was low over the city at Esc";
    const auto fresh = run.State("fresh");
    EXPECT_EQ(fresh["gameState"], 1);
    EXPECT_EQ(fresh["bombFalling"], 0) << "no bomb of the old game falls in the new one";
    const auto first = run.State("first");
    EXPECT_EQ(first["bombFalling"], 1) << "the first bomb of the new game drops";
    EXPECT_EQ(first.sprites[kBomb].visible, 1);
    // y grows downwards. A bomb that kept its old place would still be beyond 300 and fail here.
    EXPECT_LT(first.sprites[kBomb].y, 100) << "it falls from under the plane";
}

// A script that takes a state snapshot every `everyMs` for `totalMs`.
std::string Snapshots(const std::string& prefix, int everyMs, int totalMs) {
    std::string s;
    // The wait comes before the state, so number i is taken (i + 1) * everyMs after the start: 500
    // and 80000 give s0 at 500 ms up to s159 at 80000 ms. everyMs must be above zero or the loop
    // never ends.
    for (int t = 0, i = 0; t < totalMs; t += everyMs, ++i) {
        s += "wait " + std::to_string(everyMs) + "\nstate " + prefix + std::to_string(i) + "\n";
    }
    return s;
}
} // namespace

TEST(Play, ANewGameShowsTheIntroCaptionAndBombsFall) {
    const auto run = RunSim("newgame", "calendar 1700000000\nframes 2\ntap enter\nframes 2\nstate intro\n"
                                       "screenshot intro\n"
                                       "press space\nwait 1500\nstate bombing\nscreenshot bombing\n"
                                       "release space\nwait 2000\nstate afterintro\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto intro = run.State("intro");
    EXPECT_EQ(intro["gameState"], 1);
    EXPECT_EQ(intro["level"], 1);
    EXPECT_EQ(intro["levelIntroPending"], 1);
    EXPECT_EQ(intro.sprites[kLevelLabel].visible, 1);
    EXPECT_EQ(intro.sprites[kLevelDigit].visible, 1);
    EXPECT_EQ(intro.sprites[kLevelDigit].frame, 1);
    EXPECT_EQ(intro.sprites[kPlane].visible, 1);
    EXPECT_GT(intro.Bricks(), 0) << "the city is built in the frame the game starts";

    const auto songs = run.EventsStartingWith("song");
    // The list covers the whole run, title screen included. The size is asserted first because
    // songs[1] is read below.
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0], "song 0");
    EXPECT_NE(songs[1], "song 0") << "a play song starts with the attempt";

    EXPECT_TRUE(run.HasEvent("sound 3")) << "the falling bomb whistles";
    // After 1.5 s the bomb may still be falling or may already have burst some bricks, so any one
    // of these signs will do.
    const auto bombing = run.State("bombing");
    EXPECT_TRUE(bombing["bombFalling"] == 1 || bombing.Bricks() < intro.Bricks() ||
                bombing.sprites[kBomb].visible == 1);

    EXPECT_EQ(run.State("afterintro")["levelIntroPending"], 0);
    EXPECT_EQ(run.State("afterintro").sprites[kLevelLabel].visible, 0);

    const auto picture = run.Screenshot("bombing");
    EXPECT_EQ(picture.width, 800);
    EXPECT_EQ(picture.height, 600);
}

TEST(Play, ACrashShowsItsCaptionAndRestartsAtLevelOne) {
    // Nobody bombs: the plane comes down until it hits a tower.
    std::string script = "calendar 1700000000\nstep 20\nframes 2\ntap enter\nframes 2\n";
    script += Snapshots("s", 500, 80000);
    const auto run = RunSim("crash", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int crash = -1;
    // 160 is 80000 / 500, the number of snapshots in the script. Change both together.
    for (int i = 0; i < 160; ++i) {
        if (run.State("s" + std::to_string(i))["crashed"] == 1) {
            crash = i;
            break;
        }
    }
    ASSERT_GE(crash, 0) << "the plane never hit a tower";
    const auto atCrash = run.State("s" + std::to_string(crash));
    EXPECT_EQ(atCrash.sprites[kGameOver].visible, 1);
    EXPECT_EQ(atCrash.sprites[kPlane].visible, 0);
    EXPECT_EQ(atCrash["planeWrecked"], 1);
    EXPECT_TRUE(run.HasEvent("sound 5")) << "the crash explosion sounds";

    // The game-over phase lasts 3 s; then level 1 starts again with its caption.
    const auto during = run.State("s" + std::to_string(crash + 4));
    // Four snapshots are 2 s. The crash came at most about 500 ms before its first snapshot, so
    // some 2.5 s have passed and the 3 s phase is still on.
    EXPECT_EQ(during["crashed"], 1);
    // Seven snapshots are 3.5 s, past the phase but early enough to find the level caption still
    // up. The crash must show by s152 for this snapshot to exist.
    const auto after = run.State("s" + std::to_string(crash + 7));
    EXPECT_EQ(after["crashed"], 0);
    EXPECT_EQ(after["level"], 1);
    EXPECT_EQ(after["levelIntroPending"], 1);
    EXPECT_EQ(after.sprites[kGameOver].visible, 0);
    EXPECT_EQ(after.sprites[kLevelLabel].visible, 1);
    EXPECT_EQ(after.sprites[kPlane].visible, 1);
    EXPECT_LT(after.sprites[kPlane].y, atCrash.sprites[kPlane].y) << "the plane starts again at the top";
}

TEST(Play, AClearedLevelLandsAndLevelTwoBegins) {
    // Holding Space all the way down bombs this city clear before the plane lands.
    std::string script = "calendar 1700000100\nstep 20\nframes 2\ntap enter\nframes 2\npress space\n";
    script += Snapshots("s", 500, 90000);
    const auto run = RunSim("landing", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int landed = -1, level2 = -1;
    for (int i = 0; i < 180; ++i) {
        const auto s = run.State("s" + std::to_string(i));
        // Stops at the first crash, since the game would then go back to level 1 and a later
        // landing would belong to another attempt.
        ASSERT_EQ(s["crashed"], 0) << "the plane crashed at snapshot " << i;
        // Keeps only the first snapshot with the landed plane, as it stays visible over several.
        if (landed < 0 && s.sprites[kLandedPlane].visible == 1) {
            landed = i;
        }
        if (s["level"] == 2) {
            level2 = i;
            break;
        }
    }
    ASSERT_GE(landed, 0) << "the plane never landed";
    // Also fails when level 2 was never reached, because level2 is then still -1 and landed is at
    // least 0.
    ASSERT_GT(level2, landed);
    const auto atLanding = run.State("s" + std::to_string(landed));
    EXPECT_EQ(atLanding.sprites[kPlane].visible, 0);
    EXPECT_GE(atLanding.sprites[kLandedPlane].y, 516);
    const auto next = run.State("s" + std::to_string(level2));
    EXPECT_EQ(next["levelComplete"], 0);
    EXPECT_EQ(next.sprites[kPlane].visible, 1);
    EXPECT_EQ(next.sprites[kLandedPlane].visible, 0);
    EXPECT_GT(next.Bricks(), 0) << "level 2 has a new city";
    EXPECT_TRUE(run.HasEvent("sound 0")) << "bricks burst with the explosion sound";
}

// The whistle starts when Space asks for a bomb and lasts at least until its
// explosion, however far it falls: the fall from the top to the ground at
// sixty frames a second, and at 8 ms frames, where a bomb falls slowest.
TEST(Play, EveryBombWhistlesUntilItsExplosion) {
    const auto whistleBytes =
        std::filesystem::file_size(std::filesystem::path(VELMORA2_RUN_DIR) / "SOUND/bomb.wav");
    // Leaves out the 44-byte WAV header and counts 88.2 bytes to a millisecond, the rate of 16-bit
    // mono at 44.1 kHz. 176444 bytes would make 2000 ms.
    const double whistleMs = static_cast<double>(whistleBytes - 44) / 88.2;
    for (const int step : {16, 8}) {
        SCOPED_TRACE(step);
        const auto run = RunSim("whistle" + std::to_string(step),
                                "calendar 1700000100\nstep " + std::to_string(step) +
                                    "\nframes 2\ntap enter\nframes 2\npress space\nwait 60000\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        long whistleAt = -1;
        long longest = 0;
        // An event line reads as time in ms, kind and number; lines of other kinds are skipped.
        for (const std::string& line : run.events) {
            std::istringstream in(line);
            long ms = 0;
            std::string kind;
            int slot = -1;
            in >> ms >> kind >> slot;
            if (kind != "sound") {
                continue;
            }
            if (slot == 3) {
                whistleAt = ms;
            } else if ((slot == 0 || slot == 4 || slot == 6 || slot == 7) && whistleAt >= 0) {
                // Pairs a whistle with the first explosion after it: 5000 and 6800 give 1800 ms.
                // Clearing whistleAt then keeps further burst sounds from being measured against
                // the same whistle.
                longest = std::max(longest, ms - whistleAt);
                whistleAt = -1;
            }
        }
        std::printf("%d ms frames: longest fall %ld ms, whistle %.0f ms\n", step, longest, whistleMs);
        // Without this bound the next check would pass with no bomb measured at all, as longest
        // would still be 0.
        EXPECT_GT(longest, 1700) << "no bomb fell from the top to the ground";
        EXPECT_LE(static_cast<double>(longest), whistleMs);
    }
}
