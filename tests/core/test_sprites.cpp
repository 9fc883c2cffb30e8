/*
 * Checks the sprite table and AdvanceAnimation against fixed expectations. Two tests read the
 * slots as they stand at the start. The other two set a sprite's animation fields and its time
 * stamp, move the clock, call AdvanceAnimation and look at the frame, the finished flag and the
 * stamp it leaves behind. The sprites and the clock are shared state, so the stamp has to be set
 * before the clock moves and the call is made.
 */
#include <cstdint>
#include <string>

#include "tests/core/core_test.h"

namespace {

using SpriteTest = CoreTest;

TEST_F(SpriteTest, StartValuesShowOnlyThePlaneTheTitleAndTheMenuCursor) {
    for (int slot = 0; slot < kSpriteCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(sprites[slot].surface, nullptr);
        EXPECT_EQ(sprites[slot].frame, 0);
        EXPECT_EQ(sprites[slot].finished, 0);
        const bool shown = slot == SLOT_PLANE || slot == SLOT_TITLE || slot == SLOT_MENU_CURSOR;
        EXPECT_EQ(sprites[slot].visible, shown ? 1 : 0);
    }
}

TEST_F(SpriteTest, StartValuesOfTheAnimatedAndTheSharedSlots) {
    struct Row {
        SpriteSlot slot;
        const char* file;
        std::int32_t x, y, width, height, frameCount, animated, looping;
        std::uint32_t delay, stamp;
    };
    const std::uint32_t tick = 1'000'000; // the tick count while the table was filled
    const Row rows[] = {
        {SLOT_PLANE, "DATA/BASIC/Plane2.bmp", -80, 0, 80, 25, 20, 1, 1, 60, tick},
        {SLOT_BLAST_A, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 1, 0, 20, tick},
        {SLOT_BRICK_BREAK, "DATA/BASIC/break.bmp", 0, 0, 100, 100, 15, 1, 0, 40, tick},
        {SLOT_CRASH_BLAST, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 1, 0, 20, tick},
        {SLOT_BLAST_D, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 1, 0, 20, tick},
        {SLOT_MENU_CURSOR, "DATA/BASIC/Bomb.bmp", 20, 230, 40, 20, 10, 1, 1, 20, 0},
        {SLOT_OPTIONS_CURSOR, "DATA/BASIC/Bomb.bmp", 220, 280, 40, 20, 10, 1, 1, 20, 0},
        {SLOT_BACKGROUND, "DATA/LEVEL1/FonGame1.bmp", 0, 0, 800, 600, 1, 0, 0, 0, 0},
        {SLOT_LEVEL_DIGIT, "DATA/BASIC/Number.bmp", 492, 288, 18, 25, 10, 0, 0, 0, 0},
        {SLOT_SOUND_ON, "DATA/BASIC/on.bmp", 440, 327, 55, 26, 1, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot);
        const Sprite& s = sprites[r.slot];
        // Wrapped in a std::string so the text is compared; two char pointers would be compared by
        // address.
        EXPECT_EQ(std::string(s.fileName), r.file);
        EXPECT_EQ(s.x, r.x);
        EXPECT_EQ(s.y, r.y);
        EXPECT_EQ(s.width, r.width);
        EXPECT_EQ(s.height, r.height);
        EXPECT_EQ(s.frameCount, r.frameCount);
        EXPECT_EQ(s.animated, r.animated);
        EXPECT_EQ(s.looping, r.looping);
        EXPECT_EQ(s.frameDelayMs, r.delay);
        EXPECT_EQ(s.lastStepMs, r.stamp);
    }
}

// One call of AdvanceAnimation: the values put into the sprite, the clock reading at the call, and
// the frame, flag and stamp expected afterwards. When no step is due the expected stamp is the old
// one, so the waiting time keeps adding up.
struct StepCase {
    const char* what;
    std::int32_t looping, frameCount, frame, finished;
    std::uint32_t delay, lastStep, now;
    std::int32_t expectFrame, expectFinished;
    std::uint32_t expectLastStep;
};

// The limit itself does not count: with a delay of 60 and a stamp of 1000, a clock at 1060 leaves
// frame 3 and at 1061 gives frame 4. A stamp ahead of the clock steps as well, as unsigned 1000 -
// 1005 wraps to 4294967291, far more than 60.
TEST_F(SpriteTest, AnimationStepsOnlyWhenStrictlyMoreThanItsDelayHasPassed) {
    const StepCase cases[] = {
        {"delay not yet over", 1, 20, 3, 0, 60, 1000, 1060, 3, 0, 1000},
        {"delay just over", 1, 20, 3, 0, 60, 1000, 1061, 4, 0, 1061},
        {"stamp ahead of the clock", 1, 20, 3, 0, 60, 1005, 1000, 4, 0, 1000},
        {"looping past its last frame", 1, 20, 19, 0, 60, 0, 500, 0, 0, 500},
        {"one-shot past its last frame", 0, 24, 23, 0, 20, 0, 500, 23, 1, 500},
        {"one-shot finished again", 0, 24, 23, 0, 20, 480, 501, 23, 1, 501},
        {"restarted long after its last step", 0, 24, 0, 0, 20, 0, 90'000, 1, 0, 90'000},
        {"cursor stamp 0, clock at 20", 1, 10, 0, 0, 20, 0, 20, 0, 0, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the clock back at zero, because AdvanceMilliseconds adds to it and the
        // expected stamps are the plain values of now.
        Restart();
        Sprite& s = sprites[SLOT_BLAST_A];
        s.looping = c.looping;
        s.frameCount = c.frameCount;
        s.frame = c.frame;
        s.finished = c.finished;
        s.frameDelayMs = c.delay;
        s.lastStepMs = c.lastStep;
        clock.AdvanceMilliseconds(c.now);
        AdvanceAnimation(SLOT_BLAST_A);
        EXPECT_EQ(s.frame, c.expectFrame);
        EXPECT_EQ(s.finished, c.expectFinished);
        EXPECT_EQ(s.lastStepMs, c.expectLastStep);
    }
}

// A step sets the stamp to the current time and not to the old stamp plus the delay. The first
// call moves frame 0 to 1 and stamps 10000; the second finds 0 ms gone against a delay of 60 and
// does nothing, so missed frames are not caught up.
TEST_F(SpriteTest, OneStepPerCallHoweverLongTheGap) {
    Sprite& s = sprites[SLOT_PLANE];
    s.lastStepMs = 0;
    clock.AdvanceMilliseconds(10'000);
    AdvanceAnimation(SLOT_PLANE);
    AdvanceAnimation(SLOT_PLANE);
    EXPECT_EQ(s.frame, 1);
}

} // namespace
