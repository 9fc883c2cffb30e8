/*
 * Checks flight, bombing, crashing and landing by setting plane and bomb state directly and
 * running updates of chosen length. Update measures the time since the last one, plays at most 80
 * ms of it in steps of up to 16 ms, and moves the plane 1 px per 4 ms and the bomb 1 px per 3 ms,
 * carrying the milliseconds left over. An unmoved clock replays the last measured time, so
 * Update(0) stands still only while no earlier update has left one.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_cues.h"
#include "core/city.h"
#include "tests/core/core_test.h"

namespace {

using audio_recorder::Effects;

class PlayTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        StartPlaying();
    }
    void Restart() {
        // The base Restart ends on the title; the cases here need play under way again.
        CoreTest::Restart();
        StartPlaying();
    }
    // A plane flying at x, y, well clear of the ground and the city.
    void PlaceAt(std::int32_t x, std::int32_t y) {
        plane.x = x;
        plane.y = y;
    }
};

TEST_F(PlayTest, AnUnmovedReadingReusesTheLastDelta) {
    PlaceAt(100, 36);
    Update(16);
    EXPECT_EQ(plane.x, 104);
    Update(0);
    EXPECT_EQ(plane.x, 108);
    EXPECT_EQ(frameDeltaMs, 16u);
}

TEST_F(PlayTest, AGapAboveFiveHundredSecondsReusesTheLastDeltaAndKeepsIt) {
    PlaceAt(100, 36);
    Update(16);
    // 500,001 is refused and 500,000 below is accepted, so the limit itself still counts as a
    // measured time.
    Update(500'001);
    EXPECT_EQ(plane.x, 108);
    EXPECT_EQ(frameDeltaMs, 16u);
    Update(500'000);
    EXPECT_EQ(frameDeltaMs, 500'000u);
}

TEST_F(PlayTest, AReadingThatWentBackwardsReusesTheLastDelta) {
    PlaceAt(100, 36);
    Update(16);
    // As an unsigned 32-bit difference, -5 is 4294967291, far above the 500,000 limit.
    lastFrameMs += 5; // the clock now reads 5 ms behind the previous update
    Update(0);
    EXPECT_EQ(plane.x, 108);
    EXPECT_EQ(frameDeltaMs, 16u);
}

TEST_F(PlayTest, PlaneMotionWrapsOnceToMinusEighty) {
    struct Case {
        std::int32_t x;
        std::uint32_t delta;
        std::int32_t expectX, expectY;
    };
    // The wrap comes at x 800: 795 + 4 = 799 stays, while 796 + 4 = 800 goes to -80 and one pass
    // lower, 36 + 40 = 76.
    const Case cases[] = {
        {100, 3, 100, 36},  {100, 4, 101, 36},   {795, 16, 799, 36},
        {796, 16, -80, 76}, {790, 440, -72, 76}, // 80 ms as five steps: wraps once at the third, then flies
                                                 // on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Restart();
        PlaceAt(c.x, 36);
        Update(c.delta);
        EXPECT_EQ(plane.x, c.expectX);
        EXPECT_EQ(plane.y, c.expectY);
    }
}

TEST_F(PlayTest, FireRequestsABombOnlyWhenNoneIsAboutAndThePlaneCanDropOne) {
    struct Case {
        const char* what;
        std::int32_t x, y, fire, requested, falling, crashedBefore;
        bool accepted;
    };
    // Fire counts at 1 as well as at 128. x 0 is the first position that may drop, and y 516 is
    // the last pass that may; 556 is the landing pass.
    const Case cases[] = {
        {"fire at x 0", 0, 36, 128, 0, 0, 0, true},
        {"fire left of the screen", -1, 36, 128, 0, 0, 0, false},
        {"fire at y 516", 0, 516, 1, 0, 0, 0, true},
        {"fire at y 556", 0, 556, 1, 0, 0, 0, false},
        {"no fire", 0, 36, 0, 0, 0, 0, false},
        {"a bomb is falling", 0, 36, 1, 0, 1, 0, false},
        {"a bomb is requested", 0, 36, 1, 1, 0, 0, false},
        {"game over", 0, 36, 1, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        PlaceAt(c.x, c.y);
        bombRequested = c.requested;
        bombFalling = c.falling;
        bomb.y = 300;
        crashed = c.crashedBefore;
        Update(0, {.fire = c.fire});
        EXPECT_EQ(Effects() == std::vector<int>{SOUND_BOMB}, c.accepted);
        // A request made beforehand leaves the flag at 1 either way, so there the sound alone
        // tells.
        if (c.requested == 0) {
            EXPECT_EQ(bombRequested, c.accepted ? 1 : 0);
        }
    }
}

TEST_F(PlayTest, FireHeldLeftOfTheScreenRequestsAtTheFirstUpdateOnIt) {
    PlaceAt(-8, 36);
    Update(16, {.fire = 1});
    EXPECT_EQ(plane.x, -4);
    EXPECT_EQ(bombRequested, 0);
    // Movement comes before the fire check: this update begins at -4 and is accepted at 0.
    Update(16, {.fire = 1});
    EXPECT_EQ(plane.x, 0);
    EXPECT_EQ(bombRequested, 1);
    EXPECT_EQ(Effects(), std::vector<int>{SOUND_BOMB});
}

TEST_F(PlayTest, TheBombDropsOnlyFiveToTwentyFivePixelsIntoAColumn) {
    struct Case {
        std::int32_t x;
        bool drops;
        std::int32_t bombX;
    };
    // The offset is x % 40: 45 gives 5 and 65 gives 25, both inside, while 44 and 66 miss by one.
    // The bomb snaps to offset 5, so 46 and 65 also give 45. -35 is 5 px past -40, but no column
    // lies there.
    const Case cases[] = {{44, false, 0}, {45, true, 45}, {46, true, 45},  {65, true, 45},
                          {66, false, 0}, {30, false, 0}, {-35, false, 0}, {765, true, 765}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Restart();
        PlaceAt(c.x, 36);
        bombRequested = 1;
        Update(0);
        EXPECT_EQ(bombFalling, c.drops ? 1 : 0);
        EXPECT_EQ(bombRequested, c.drops ? 0 : 1);
        if (c.drops) {
            EXPECT_EQ(bomb.x, c.bombX);
            EXPECT_EQ(bomb.y, 36);
            EXPECT_EQ(bomb.visible, 1);
        }
    }
}

TEST_F(PlayTest, ARequestWaitsForTheWindowOfTheColumnAhead) {
    PlaceAt(30, 36);
    Update(0, {.fire = 1});
    EXPECT_EQ(bombRequested, 1);
    Update(60); // x 45
    EXPECT_EQ(bombFalling, 1);
    EXPECT_EQ(bomb.x, 45);
}

TEST_F(PlayTest, ARequestPendingAtTheWrapDropsInColumnZeroOnTheNextPass) {
    // Column 19's window ended at 785. In 4 px steps from -80 the plane passes 4, too early, and
    // drops at 8, snapped to 5.
    PlaceAt(790, 36);
    Update(0, {.fire = 1});
    EXPECT_EQ(bombRequested, 1);
    while (bombFalling == 0) {
        Update(16);
    }
    EXPECT_EQ(bomb.x, 5);
    EXPECT_EQ(plane.y, 76);
    EXPECT_EQ(bomb.y, 76 + 16 / 3); // dropped at the plane's height, then a first fall step
}

TEST_F(PlayTest, TheCollisionPointLiesTwoPixelsAheadOfTheNoseLevelWithTheTop) {
    struct Case {
        std::int32_t x, y, col, row;
        bool hit;
    };
    // x + 82 picks the column: 38 gives 120, column 3, 37 gives 119, column 2, and 718 gives 800,
    // past column 19. Row 0 is hit at y 76 and also at 116, so both edges count.
    const Case cases[] = {
        {38, 76, 3, 0, true},    {37, 76, 3, 0, false},   {38, 116, 3, 0, true},   {38, 36, 3, 0, false},
        {718, 76, 19, 0, false}, {-80, 556, 0, 11, true}, {100, 556, 4, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Restart();
        cityGrid[c.col][c.row] = 1;
        PlaceAt(c.x, c.y);
        Update(0);
        EXPECT_EQ(crashed, c.hit ? 1 : 0);
    }
}

TEST_F(PlayTest, ACrashStartsTheCaptionTheExplosionAndItsSoundInOneUpdate) {
    cityGrid[3][0] = 7;
    PlaceAt(38, 76);
    // Shown on purpose, to prove that a crash hides it.
    sprites[SLOT_LANDED_PLANE].visible = 1;
    Update(0);
    EXPECT_EQ(plane.visible, 0);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].visible, 0);
    EXPECT_EQ(sprites[SLOT_GAME_OVER].visible, 1);
    const Sprite& blast = sprites[SLOT_CRASH_BLAST];
    EXPECT_EQ(blast.visible, 1);
    EXPECT_EQ(blast.x, 38);
    EXPECT_EQ(blast.y, 36);
    EXPECT_EQ(blast.frame, 0);
    EXPECT_EQ(Effects(), std::vector<int>{SOUND_CRASH});
    EXPECT_EQ(planeWrecked, 1);
    EXPECT_EQ(crashBlastPending, 0);
    Update(16, {.fire = 1}); // the wreck flies on through the brick without a second crash
    EXPECT_EQ(Effects(), std::vector<int>{SOUND_CRASH});
}

TEST_F(PlayTest, ABombClearsOnlyTheFirstBrickItMeets) {
    cityGrid[1][10] = 7;
    cityGrid[1][11] = 2;
    PlaceAt(45, 36);
    bombRequested = 1;
    Update(0);
    while (bombFalling == 1) {
        Update(30); // 10 px a step
    }
    EXPECT_EQ(cityGrid[1][10], 0);
    EXPECT_EQ(cityGrid[1][11], 2);
    EXPECT_EQ(bomb.visible, 0);
    const Sprite& brickBreak = sprites[SLOT_BRICK_BREAK];
    EXPECT_EQ(brickBreak.visible, 1);
    EXPECT_EQ(brickBreak.x, 15);
    EXPECT_EQ(brickBreak.y, bomb.y - 30);
    // Row 10 spans y 500 to 539 for the bomb, which stops where it met the brick.
    EXPECT_GE(bomb.y, 500);
    EXPECT_LT(bomb.y, 540);
    EXPECT_EQ(Effects(), std::vector<int>{SOUND_EXPLODE});
}

TEST_F(PlayTest, BombsReachingTheGroundTakeTheFourBlastsInTurn) {
    const std::int32_t slots[] = {SLOT_BLAST_A, SLOT_BLAST_B, SLOT_BLAST_C, SLOT_BLAST_D, SLOT_BLAST_A};
    for (const std::int32_t slot : slots) {
        SCOPED_TRACE(slot);
        // The fifth round reuses the first slot, so it must be hidden again for the check to mean
        // anything.
        sprites[slot].visible = 0;
        bombFalling = 1;
        bomb.x = 205;
        bomb.y = 550;
        bomb.visible = 1;
        PlaceAt(-80, 36);
        // 10 px take the bomb from 550 to 560, on the ground; the blast is placed 35 px up and
        // left of it.
        Update(30);
        EXPECT_EQ(bombFalling, 0);
        EXPECT_EQ(bomb.visible, 0);
        EXPECT_EQ(sprites[slot].visible, 1);
        EXPECT_EQ(sprites[slot].x, 170);
        EXPECT_EQ(sprites[slot].y, 525);
    }
    EXPECT_EQ(Effects(), (std::vector<int>{SOUND_EXPLODE, SOUND_EXPLODE_B, SOUND_EXPLODE_C, SOUND_EXPLODE_D,
                                           SOUND_EXPLODE}));
}

TEST_F(PlayTest, MillisecondsTooFewForAPixelAreCarriedToTheNextUpdate) {
    // Over 240 ms the plane covers 60 px and the bomb 80 px, at every step.
    for (const std::uint32_t step : {1u, 3u, 7u, 16u, 33u, 44u, 59u}) {
        SCOPED_TRACE(step);
        Restart();
        PlaceAt(-80, 36);
        bombFalling = 1;
        bomb.x = 205;
        bomb.y = 200;
        std::uint32_t elapsed = 0;
        // Stops at the last whole step within 240 ms: steps of 7 end at 238, where 238 / 4 is 59
        // px and 238 / 3 is 79.
        for (; elapsed + step <= 240; elapsed += step) {
            Update(step);
        }
        EXPECT_EQ(plane.x, -80 + static_cast<std::int32_t>(elapsed / 4));
        EXPECT_EQ(bomb.y, 200 + static_cast<std::int32_t>(elapsed / 3));
    }
}

TEST_F(PlayTest, ANewBombStartsItsFallWithoutTheLastOnesLeftover) {
    // Left in place, these 2 ms and the first 1 ms would make 3 and move the new bomb a pixel at
    // once.
    bombCarryMs = 2;
    PlaceAt(45, 36);
    bombRequested = 1;
    Update(1); // drops at once and falls 1 ms: no pixel yet
    ASSERT_EQ(bombFalling, 1);
    EXPECT_EQ(bomb.y, 36);
    Update(2);
    EXPECT_EQ(bomb.y, 37);
}

TEST_F(PlayTest, ALongGapPlaysAsEightyMillisecondsAndLogsWhatWasMeasured) {
    PlaceAt(100, 36);
    bombFalling = 1;
    bomb.x = 205;
    bomb.y = 200;
    Update(10'000);
    EXPECT_EQ(plane.x, 120);
    EXPECT_EQ(bomb.y, 226);
    EXPECT_EQ(frameDeltaMs, 10'000u);
    Update(0); // an unmoved reading repeats the measured gap, bounded again
    EXPECT_EQ(plane.x, 140);
    // The first 80 ms left 2 over after 26 px; 2 + 80 = 82 gives 27 more.
    EXPECT_EQ(bomb.y, 253);
}

TEST_F(PlayTest, AStepThroughTheLowestRowBreaksItsBrickInsteadOfReachingTheGround) {
    struct Case {
        std::int32_t fromY;
        std::uint32_t delta;
        std::int32_t brickRow, breakY;
    };
    // One 80 ms step would take the bomb from 536 to 562, which is ground level. Row 11 begins at
    // 540, so 16 ms steps find the brick at 536 + 5 = 541; from 520 it is the fourth step, 520 +
    // 21.
    const Case cases[] = {
        {536, 80, 11, 541}, // in steps of 16 ms: found inside the brick at 541, never on the ground
        {520, 66, 11, 541},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromY);
        Restart();
        cityGrid[5][c.brickRow] = 3;
        bombFalling = 1;
        bomb.x = 205;
        bomb.y = c.fromY;
        bomb.visible = 1;
        PlaceAt(-80, 36);
        Update(c.delta);
        Update(0);
        EXPECT_EQ(cityGrid[5][c.brickRow], 0);
        EXPECT_EQ(bombFalling, 0);
        EXPECT_EQ(sprites[SLOT_BRICK_BREAK].visible, 1);
        EXPECT_EQ(sprites[SLOT_BRICK_BREAK].y, c.breakY - 30);
        EXPECT_EQ(sprites[SLOT_BLAST_A].visible, 0) << "no ground blast";
        EXPECT_EQ(Effects(), std::vector<int>{SOUND_EXPLODE});
    }
}

TEST_F(PlayTest, TinyDeltasAddUpToTheBombsFall) {
    bombFalling = 1;
    bomb.x = 205;
    bomb.y = 300;
    Update(2);
    EXPECT_EQ(bomb.y, 300);
    Update(3);
    EXPECT_EQ(bomb.y, 301);
    Update(1);
    EXPECT_EQ(bomb.y, 302);
}

TEST_F(PlayTest, FinishedExplosionsAreHiddenAndTheirFlagCleared) {
    for (const std::int32_t slot :
         {SLOT_BLAST_A, SLOT_BLAST_B, SLOT_CRASH_BLAST, SLOT_BLAST_C, SLOT_BLAST_D, SLOT_BRICK_BREAK}) {
        SCOPED_TRACE(slot);
        Restart();
        sprites[slot].visible = 1;
        Update(0);
        EXPECT_EQ(sprites[slot].visible, 1);
        sprites[slot].finished = 1;
        Update(0);
        EXPECT_EQ(sprites[slot].visible, 0);
        // Otherwise the next explosion in this slot would be hidden at its first update.
        EXPECT_EQ(sprites[slot].finished, 0);
    }
}

TEST_F(PlayTest, TheLandedPlaneRollsWithThePlane) {
    PlaceAt(-64, 556);
    Update(0);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].visible, 0);
    Update(16); // x -60
    EXPECT_EQ(plane.visible, 0);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].visible, 1);
    for (int i = 0; i < 5; ++i) {
        // 400 ms are 100 px, from -60 to 40, and the landed sprite keeps the same x.
        Update(80);
    }
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].x, 40);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].y, 556);
    EXPECT_EQ(levelComplete, 0);
}

TEST_F(PlayTest, AStepPastTheFinishingLineOnTheLandingPassStillFinishesTheLevel) {
    // 60 ms is just enough to wrap: 785 + 15 = 800. 500 ms is played as 80, so it ends like the
    // case before it.
    for (const std::uint32_t step : {60u, 80u, 500u}) {
        SCOPED_TRACE(step);
        Restart();
        PlaceAt(785, 556);
        // In steps of 16 ms the level ends on the line, and the steps after
        // it in the same frame roll the plane on and wrap it, as the frames
        // after it would at 60 frames a second.
        Update(step);
        EXPECT_EQ(levelComplete, 1);
        EXPECT_EQ(sprites[SLOT_LANDED_PLANE].y, 556);
        EXPECT_EQ(plane.y, 596);
        EXPECT_LT(plane.x, 0);
    }
}

TEST_F(PlayTest, AWreckOnTheLowestPassWrapsPastTheFinishingLine) {
    PlaceAt(785, 556);
    // The flag is the one difference from a landing: the wreck crosses 790 and wraps to y 596 as
    // well, but finishes no level.
    crashed = 1;
    Update(80); // five steps: wrapped at the fourth, 4 px on at the fifth
    EXPECT_EQ(plane.x, -76);
    EXPECT_EQ(plane.y, 596);
    EXPECT_EQ(levelComplete, 0);
}

} // namespace
