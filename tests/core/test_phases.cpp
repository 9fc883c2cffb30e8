/*
 * Plays through the timed phases around an attempt: game over, level complete and the level 1
 * intro. Each Frame runs Update and then GenerateCity, so when a phase ends and starts an attempt,
 * its city is built and the plane is at y -4 within that same frame. The tests reach a phase by
 * setting the plane, a brick or a flag, and several step the clock to 2999 ms and on to 3001 to
 * bracket the 3-second limit.
 */
#include <cstdint>
#include <vector>

#include "audio/audio_cues.h"
#include "core/city.h"
#include "tests/core/core_test.h"

namespace {

class PhaseTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        StartPlaying();
    }
    // The frame loop's order: the update, then a pending city.
    void Frame(std::uint64_t ms) {
        Update(ms);
        GenerateCity();
    }
    // The plane rolls over the line at x 790 on the ground pass.
    void LandAndFinish() {
        // One pixel short of the line, which 4 ms cover. The collision point is then at 871, right
        // of the last column's end at 800, so a generated city cannot wreck the plane here.
        plane.x = 789;
        plane.y = 556;
        Frame(4);
    }
    bool LevelCaptionShows(std::int32_t digit) const {
        return sprites[SLOT_LEVEL_LABEL].visible == 1 && sprites[SLOT_LEVEL_DIGIT].visible == 1 &&
               sprites[SLOT_LEVEL_DIGIT].frame == digit;
    }
    // Not the negation of LevelCaptionShows: with one of the two sprites left on, both are false.
    bool LevelCaptionHidden() const {
        return sprites[SLOT_LEVEL_LABEL].visible == 0 && sprites[SLOT_LEVEL_DIGIT].visible == 0;
    }
};

TEST_F(PhaseTest, GameOverLastsThreeSecondsThenLevelOneStartsWithItsIntro) {
    level = 3;
    cityGrid[3][0] = 1;
    plane.x = 38;
    plane.y = 76;
    Frame(0);
    ASSERT_EQ(crashed, 1);
    EXPECT_EQ(sprites[SLOT_GAME_OVER].visible, 1);
    Frame(2999);
    EXPECT_EQ(crashed, 1);
    EXPECT_TRUE(audio_recorder::Songs().empty());
    Frame(2);
    EXPECT_EQ(crashed, 0);
    EXPECT_EQ(sprites[SLOT_GAME_OVER].visible, 0);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(levelIntroPending, 1);
    EXPECT_TRUE(LevelCaptionShows(1));
    EXPECT_EQ(planeWrecked, 0);
    EXPECT_EQ(plane.visible, 1);
    EXPECT_EQ(plane.x, 0);
    EXPECT_EQ(plane.y, -4);
    EXPECT_EQ(cityPending, 0);
    EXPECT_EQ(audio_recorder::Songs().size(), 1u);
}

TEST_F(PhaseTest, TheWreckDoesNotLandAndABombInFlightCompletesItsFall) {
    cityGrid[3][0] = 1;
    bombFalling = 1;
    bomb.x = 205;
    bomb.y = 400;
    plane.x = 38;
    plane.y = 76;
    Frame(0);
    ASSERT_EQ(crashed, 1);
    plane.y = 556;
    plane.x = 0;
    // From y 400 the fall takes about 160 px, some 480 ms at 3 ms a pixel, so it ends well before
    // the 3-second phase does.
    while (bombFalling == 1) {
        Frame(30);
    }
    EXPECT_EQ(sprites[SLOT_BLAST_A].visible, 1);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].visible, 0);
}

TEST_F(PhaseTest, LevelCompleteShowsTheComingLevelForThreeSecondsThenStartsIt) {
    level = 2;
    LandAndFinish();
    EXPECT_EQ(levelComplete, 1);
    EXPECT_EQ(plane.visible, 0);
    EXPECT_TRUE(LevelCaptionShows(3));
    Frame(2999);
    EXPECT_EQ(levelComplete, 1);
    // The caption already shows 3, but level changes when the phase ends.
    EXPECT_EQ(level, 2);
    Frame(2);
    EXPECT_EQ(levelComplete, 0);
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(LevelCaptionHidden());
    EXPECT_EQ(levelIntroPending, 0);
    EXPECT_EQ(plane.visible, 1);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].visible, 0);
    EXPECT_EQ(plane.y, -4);
}

TEST_F(PhaseTest, LevelsRunFromOneToFiveAndRoundAgain) {
    for (std::int32_t from = 1; from <= 5; ++from) {
        SCOPED_TRACE(from);
        ASSERT_EQ(level, from);
        LandAndFinish();
        if (from < 5) {
            EXPECT_EQ(levelComplete, 1);
            EXPECT_TRUE(LevelCaptionShows(from + 1));
            Frame(3001);
            EXPECT_EQ(levelIntroPending, 0);
            EXPECT_TRUE(LevelCaptionHidden());
        } else {
            // After level 5 the phase ends in the update that began it, and the
            // intro of level 1 starts in that same update.
            EXPECT_EQ(levelComplete, 0);
            EXPECT_EQ(levelIntroPending, 1);
            EXPECT_TRUE(LevelCaptionShows(1));
        }
    }
    EXPECT_EQ(level, 1);
    // Four songs for levels 2 to 5 and one for the return to level 1.
    EXPECT_EQ(audio_recorder::Songs().size(), 5u);
    Frame(3001);
    EXPECT_EQ(levelIntroPending, 0);
    EXPECT_TRUE(LevelCaptionHidden());
}

TEST_F(PhaseTest, TheIntroCaptionShowsOneForThreeSecondsWhilePlayGoesOn) {
    levelIntroPending = 1;
    plane.x = 0;
    plane.y = -4;
    Frame(0);
    EXPECT_TRUE(LevelCaptionShows(1));
    for (int i = 0; i < 20; ++i) {
        // 50 ms is 12.5 px; the half is carried, so 20 frames give 250 px, not 240.
        Frame(50);
    }
    EXPECT_EQ(plane.x, 250);
    Frame(1999);
    EXPECT_EQ(levelIntroPending, 1);
    Frame(2);
    EXPECT_EQ(levelIntroPending, 0);
    EXPECT_TRUE(LevelCaptionHidden());
}

TEST_F(PhaseTest, ABrickLeftInTheBottomRowWrecksTheLandedPlane) {
    cityGrid[10][11] = 2;
    plane.x = 302;
    plane.y = 556;
    // The collision point starts at 302 + 82 = 384 and gains 4 px a frame, so it reaches column
    // 10, x 400, on the fourth. Either outcome ends the loop.
    while (crashed == 0 && levelComplete == 0) {
        Frame(16);
    }
    EXPECT_EQ(crashed, 1);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].visible, 0);
    EXPECT_EQ(plane.x + 82, 400); // the test point has just reached the brick's column
}

} // namespace
