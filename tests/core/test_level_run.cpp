#include <array>
#include <cstdint>

#include "core/city.h"
#include "tests/core/core_test.h"

namespace {

// A whole level played on the core alone, frame by frame, as the frame loop
// runs it: the update, then a pending city, then the animation steps that the
// drawing makes for every visible animated slot.
class LevelRunTest : public CoreTest {
  protected:
    void Frame(Keys keys) {
        Update(16, keys);
        GenerateCity();
        for (int slot = 0; slot < kSpriteCount; ++slot) {
            if (sprites[slot].visible != 0 && sprites[slot].animated != 0) {
                AdvanceAnimation(slot);
            }
        }
    }
    static int Bricks() {
        int count = 0;
        for (const auto& column : cityGrid) {
            for (const std::int32_t cell : column) {
                count += cell != 0 ? 1 : 0;
            }
        }
        return count;
    }
    // The player holds Space while the bomb would fall into a column that still
    // has bricks: the column under the plane's left edge, or the next one once
    // the edge is past that column's drop window.
    static int ScriptedFire() {
        const std::int32_t x = sprites[SLOT_PLANE].x;
        if (x < 0) {
            return 0;
        }
        const int column = (x % 40 <= 25 ? x / 40 : x / 40 + 1) % kCityColumns;
        for (const std::int32_t cell : cityGrid[column]) {
            if (cell != 0) {
                return 128;
            }
        }
        return 0;
    }
};

TEST_F(LevelRunTest, BombingEveryColumnClearLandsThePlaneAndLevelTwoBeginsWithANewCity) {
    Frame({.enter = 1});
    ASSERT_EQ(gameState, STATE_PLAYING);
    ASSERT_EQ(cityPending, 0);
    const int bricksAtStart = Bricks();
    ASSERT_GT(bricksAtStart, 0);

    int frames = 0;
    int bricksHit = 0;
    bool landed = false;
    while (level == 1 && frames < 20'000) {
        const int before = Bricks();
        Frame({.fire = ScriptedFire()});
        ASSERT_EQ(crashed, 0) << "frame " << frames;
        if (level == 1) {
            bricksHit += before - Bricks();
        }
        landed = landed || sprites[SLOT_LANDED_PLANE].visible == 1;
        ++frames;
    }
    ASSERT_EQ(level, 2);
    EXPECT_EQ(bricksHit, bricksAtStart);
    EXPECT_TRUE(landed);
    EXPECT_EQ(levelComplete, 0);
    EXPECT_GT(Bricks(), 0);
    EXPECT_EQ(cityPending, 0);
    EXPECT_EQ(plane.visible, 1);
    EXPECT_EQ(plane.x, 0);
    EXPECT_EQ(plane.y, -4);
    EXPECT_EQ(sprites[SLOT_LANDED_PLANE].visible, 0);
    // a song for the first attempt and one for level 2; every explosion has ended
    EXPECT_EQ(audio_recorder::Songs().size(), 2u);
    for (const std::int32_t slot :
         {SLOT_BLAST_A, SLOT_BLAST_B, SLOT_BLAST_C, SLOT_BLAST_D, SLOT_BRICK_BREAK}) {
        EXPECT_EQ(sprites[slot].visible, 0) << slot;
    }
}

} // namespace
