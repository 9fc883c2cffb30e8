/*
 * Draws frames over sprites painted in plain colours and reads the screen back, so the colour of a
 * pixel tells which sprite was drawn last there. SetUp starts the graphics, repaints the surfaces
 * and lays out a plane, two explosions and three city cells, on whose coordinates the tests
 * depend. Failure tests arm a blit, flip or restore call before DrawScene or RestoreSurfaces, then
 * check the result, the frames shown and the log. Painting also serves as a marker: a painted
 * surface that equals its file again must have been reloaded.
 */
#include <functional>

#include "graphics/scene.h"
#include "graphics_test.h"
#include "platform/pixels/bmp_decoder.h"
#include "platform/support/text.h"

using namespace platform;
using namespace platform::literals;

namespace {

// Pixels of this colour are skipped when a sprite is drawn, so what lies behind shows through.
constexpr std::uint16_t kKey = 0xF81F;
constexpr std::uint16_t kBackground = 0x0841;
constexpr std::uint16_t kPlane = 0x07E0;
constexpr std::uint16_t kBlast = 0xFFE0;
// Gives 0x2001 to 0x2007, a colour for each brick type that none of the other constants uses.
constexpr std::uint16_t Brick(int type) {
    return static_cast<std::uint16_t>(0x2000 + type);
}

// The slots of brick types 1 to 7.
constexpr SpriteSlot kBrickSlots[8] = {SLOT_BRICK,  SLOT_BRICK,  SLOT_BRICK2, SLOT_BRICK3,
                                       SLOT_BRICK4, SLOT_BRICK5, SLOT_BRICK6, SLOT_BRICK7};

// The game's real pictures replaced by plain ones whose pixels say who drew them.
class SceneTest : public GraphicsTest {
  protected:
    // The base comes first because InitGraphics needs its mainWindow. A fatal failure here keeps
    // the test body from running.
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_EQ(InitGraphics(mainWindow), 0);
        Paint(SLOT_BACKGROUND, [](int, int) { return kBackground; });
        // The plane's first 10 columns of every frame are transparent.
        Paint(SLOT_PLANE, [](int x, int) { return x % 80 < 10 ? kKey : kPlane; });
        // Starts at 1 because 0 in the grid means an empty cell.
        for (int type = 1; type <= 7; ++type) {
            Paint(kBrickSlots[type], [type](int, int) { return Brick(type); });
        }
        // An explosion is a 50 x 50 square in the middle of each 100 x 100 frame.
        for (SpriteSlot blast : {SLOT_BLAST_A, SLOT_BLAST_B}) {
            // Frames lie side by side in a single row, so only x is reduced to a position within
            // the frame.
            Paint(blast, [](int x, int y) {
                const int fx = x % 100;
                return (fx >= 25 && fx < 75 && y >= 25 && y < 75) ? kBlast : kKey;
            });
        }
        // Kept hidden so that they add no blits: the failure tests count on background, plane and
        // city cells coming first.
        sprites[SLOT_TITLE].visible = 0;
        sprites[SLOT_MENU_CURSOR].visible = 0;
        sprites[SLOT_BACKGROUND].visible = 1;
        // A frame is 80 wide, so the plane covers x 70 to 149, with 70 to 79 transparent.
        sprites[SLOT_PLANE].x = 70;
        sprites[SLOT_PLANE].y = 505;
        Show(SLOT_BLAST_A, 60, 520);
        Show(SLOT_BLAST_B, 740, 560); // over the right and bottom edges
        // Indexed by column, then row, with a cell's corner at x = 40 * column, y = 100 + 40 *
        // row. These three land at (80, 500), (80, 540) and (200, 100).
        cityGrid[2][10] = 1;
        cityGrid[2][11] = 3;
        cityGrid[5][0] = 7;
        gameState = STATE_PLAYING;
    }

    // Fills the whole surface, all frames included. The ASSERTs need a void function, and a failed
    // one leaves only Paint, not its caller.
    static void Paint(int slot, const std::function<std::uint16_t(int, int)>& pixel) {
        DirectDrawSurface* s = sprites[slot].surface;
        SurfaceDesc desc;
        ASSERT_EQ(s->Lock(nullptr, &desc, 0), DD_OK);
        for (int y = 0; y < desc.height; ++y) {
            // The pitch counts bytes and may exceed the visible width, so the row is found with
            // byte arithmetic before the cast to pixels.
            auto* row =
                reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(desc.memory) + y * desc.pitch);
            for (int x = 0; x < desc.width; ++x) {
                row[x] = pixel(x, y);
            }
        }
        ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    }

    static void Show(int slot, int x, int y) {
        sprites[slot].x = x;
        sprites[slot].y = y;
        sprites[slot].frame = 0;
        sprites[slot].visible = 1;
    }

    std::uint16_t Screen(int x, int y) const { return display_->PixelAt(x, y); }

    // The first pixel of a slot's surface is its file's again once reloaded.
    static bool Reloaded(int slot) {
        // Every pixel is compared, with the file's colours first reduced to RGB565. The file is
        // indexed with the surface's width, so the two must be equally wide.
        const auto picture = LoadBmpFile(sprites[slot].fileName);
        const PixelPlane p = sprites[slot].surface->Plane();
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (p.Row(y)[x] != XrgbToRgb565(picture->pixels[static_cast<std::size_t>(y) * p.width + x])) {
                    return false;
                }
            }
        }
        return true;
    }

    void NextFrameTime() { clock_.AdvanceMilliseconds(100); }
};

} // namespace

TEST_F(SceneTest, ThePlanePassesBehindTheBricksAndExplosionsCoverThem) {
    ASSERT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(display_->FramesShown(), 1u);
    EXPECT_EQ(Screen(400, 300), kBackground);
    EXPECT_EQ(Screen(75, 510), kBackground) << "transparent part of the plane";
    EXPECT_EQ(Screen(130, 510), kPlane);
    // This point lies in both the plane and the cell at (80, 500), so it shows which is drawn
    // later.
    EXPECT_EQ(Screen(100, 510), Brick(1)) << "the city covers the plane";
    EXPECT_EQ(Screen(100, 542), Brick(3));
    EXPECT_EQ(Screen(210, 110), Brick(7));
    // The explosion at (60, 520) has its square at x 85 to 134, y 545 to 594; the next check is
    // one pixel to its left.
    EXPECT_EQ(Screen(100, 570), kBlast) << "an explosion covers the bricks";
    EXPECT_EQ(Screen(84, 570), Brick(3)) << "around the explosion's square the brick shows";
    // This square starts at (765, 585), so 799,599 is inside it and x = 764 just outside.
    EXPECT_EQ(Screen(799, 599), kBlast) << "clipped at the right and bottom edges";
    EXPECT_EQ(Screen(764, 599), kBackground);
    // Cells are drawn column by column, so column 5 comes after both cells of column 2.
    EXPECT_EQ(sprites[SLOT_BRICK].x, 200) << "the brick slot holds the last cell drawn";
    EXPECT_EQ(sprites[SLOT_BRICK].y, 100);
}

TEST_F(SceneTest, TheCityIsDrawnOnlyDuringPlayAndTheBrickSlotOnlyOutsideIt) {
    gameState = STATE_MENU;
    Show(SLOT_BRICK, 300, 300);
    ASSERT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(Screen(100, 510), kPlane);
    EXPECT_EQ(Screen(210, 110), kBackground);
    EXPECT_EQ(Screen(310, 310), Brick(1)) << "a visible brick slot is an ordinary sprite off the play field";

    gameState = STATE_PLAYING;
    // With cells left in the grid, drawing them would move the brick slot away from (300, 300) and
    // the check below would prove nothing.
    for (auto& column : cityGrid) {
        for (auto& cell : column) {
            cell = 0;
        }
    }
    ASSERT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(Screen(310, 310), kBackground) << "during play the brick slot draws the city only";
}

TEST_F(SceneTest, AVisibleAnimationStepsOncePerFrameAndAHiddenOneWaits) {
    sprites[SLOT_BLAST_B].visible = 0;
    // A value other than 0, so that a reset would be noticed as well as a step.
    sprites[SLOT_BLAST_B].frame = 7;
    const int plane = sprites[SLOT_PLANE].frame;
    for (int i = 1; i <= 3; ++i) {
        NextFrameTime();
        ASSERT_EQ(DrawScene(), DD_OK);
        // The plane has 20 frames, and frame 19 is followed by 0.
        EXPECT_EQ(sprites[SLOT_PLANE].frame, (plane + i) % 20);
    }
    EXPECT_EQ(sprites[SLOT_BLAST_B].frame, 7);
}

TEST_F(SceneTest, ASurfaceLostInTheCityRestoresEverythingAndDropsTheFrame) {
    // Blits: background, plane, then the city's three cells; the second cell finds the memory gone.
    InjectFailure("Blt", 4, DDERR_SURFACELOST);
    const int blastFrame = sprites[SLOT_BLAST_A].frame;
    ResetLog();
    // DD_OK means only that the loss was dealt with; whether a frame was shown is read from
    // FramesShown.
    EXPECT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(display_->FramesShown(), 0u) << "no flip";
    // The slot takes the cell's position before the blit, so it still holds that of cell [2][11],
    // where the loss struck.
    EXPECT_EQ(sprites[SLOT_BRICK].x, 80);
    EXPECT_EQ(sprites[SLOT_BRICK].y, 540) << "nothing after the lost cell was drawn";
    EXPECT_EQ(sprites[SLOT_BLAST_A].frame, blastFrame) << "slots after the loss were not stepped";
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("начало вывода спрайтов"_cp1251) + " "});
    EXPECT_EQ(backBuffer->IsLost(), DD_OK);
    for (int slot = 0; slot < kSpriteCount; ++slot) {
        EXPECT_EQ(sprites[slot].surface->IsLost(), DD_OK) << slot;
        EXPECT_TRUE(Reloaded(slot)) << sprites[slot].fileName;
    }
    EXPECT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(display_->FramesShown(), 1u) << "the next frame draws normally";
}

TEST_F(SceneTest, ASurfaceLostAtTheFlipRestoresEverythingWithoutShowingTheFrame) {
    InjectFailure("Flip", 1, DDERR_SURFACELOST);
    EXPECT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(display_->FramesShown(), 0u);
    // SetUp painted this surface, so only a reload can make it match its file.
    EXPECT_TRUE(Reloaded(SLOT_BACKGROUND));
    EXPECT_TRUE(Reloaded(SLOT_SOUND_ON));
    EXPECT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(display_->FramesShown(), 1u);
}

TEST_F(SceneTest, BusyBlitsAndFlipsAreRetriedAndOtherFailuresEndTheFrame) {
    // Call 3 is the first city cell and call 4 its retry, so the same blit is busy twice before it
    // succeeds.
    InjectFailure("Blt", 3, DDERR_WASSTILLDRAWING);
    InjectFailure("Blt", 4, DDERR_WASSTILLDRAWING);
    InjectFailure("Flip", 1, DDERR_WASSTILLDRAWING);
    EXPECT_EQ(DrawScene(), DD_OK);
    EXPECT_EQ(display_->FramesShown(), 1u);
    EXPECT_EQ(Screen(100, 510), Brick(1));

    ResetLog();
    // The count starts again with each injection, so call 2 is the plane of the coming frame.
    InjectFailure("Blt", 2, DDERR_GENERIC);
    EXPECT_EQ(DrawScene(), DDERR_GENERIC);
    InjectFailure("Flip", 1, DDERR_INVALIDPARAMS);
    EXPECT_EQ(DrawScene(), DDERR_INVALIDPARAMS);
    EXPECT_EQ(display_->FramesShown(), 1u);
    EXPECT_EQ(LogLines().size(), 2u) << "one line per frame, also for frames that end early";
}

// With the numbering below, the own restore of slot 3 would be call 2 + 2 * 3 = 8 and its reload
// call 9. A failure is overwritten by the result of the slots after it, so the first case returns
// DD_OK.
TEST_F(SceneTest, RestoreReportsOnlyTheLastSlotAndSkipsTheReloadOfAFailedOne) {
    // Restore calls: the primary surface, then per slot its own and the one of its reload.
    InjectFailure("Restore", 2 + 2 * SLOT_BLAST_A, DDERR_GENERIC);
    EXPECT_EQ(RestoreSurfaces(), DD_OK);
    EXPECT_FALSE(Reloaded(SLOT_BLAST_A));
    EXPECT_TRUE(Reloaded(SLOT_BRICK_BREAK));
    EXPECT_TRUE(Reloaded(SLOT_PLANE));

    // Without new paint the surface would match its file even if the reload were skipped.
    Paint(SLOT_SOUND_ON, [](int, int) { return kPlane; });
    InjectFailure("Restore", 2 + 2 * SLOT_SOUND_ON, DDERR_GENERIC);
    EXPECT_EQ(RestoreSurfaces(), DDERR_GENERIC);
    EXPECT_FALSE(Reloaded(SLOT_SOUND_ON));

    // The restores above brought the file's picture back, so it is painted over again.
    Paint(SLOT_BACKGROUND, [](int, int) { return kPlane; });
    InjectFailure("Restore", 1, DDERR_GENERIC);
    EXPECT_EQ(RestoreSurfaces(), DDERR_GENERIC);
    EXPECT_FALSE(Reloaded(SLOT_BACKGROUND)) << "a failed primary surface stops the restore";
}
