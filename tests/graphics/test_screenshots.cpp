// Pictures of the title screen and of a play frame drawn from the generated
// bitmaps, saved under the build folder for a person to look at.
#include "graphics/scene.h"
#include "graphics_test.h"

using namespace platform;

namespace {

// Creates the folder when needed; one that already exists is no error.
std::string ShotPath(const char* name) {
    const auto dir = std::filesystem::path(VELMORA2_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Has a flag for each of the 65536 values of a 16-bit pixel. A pixel counts only while its flag is
// unset, so 5, 5, 7 gives 2.
int DistinctColours(const headless::HeadlessDisplay& display) {
    std::vector<bool> seen(65536);
    int count = 0;
    for (std::uint16_t p : display.FrontBuffer()) {
        count += !seen[p];
        seen[p] = true;
    }
    return count;
}

} // namespace

TEST_F(GraphicsTest, TitleScreen) {
    ASSERT_EQ(InitGraphics(mainWindow), 0);
    ASSERT_EQ(DrawScene(), DD_OK);
    // A low bar that catches a blank or nearly plain screen without tying the test to the artwork.
    EXPECT_GT(DistinctColours(*display_), 16);
    ASSERT_TRUE(display_->WriteScreenshotPng(ShotPath("title.png").c_str()));
}

TEST_F(GraphicsTest, PlayFrame) {
    ASSERT_EQ(InitGraphics(mainWindow), 0);
    // The city is drawn only in this state.
    gameState = STATE_PLAYING;
    sprites[SLOT_TITLE].visible = 0;
    sprites[SLOT_MENU_CURSOR].visible = 0;
    sprites[SLOT_BACKGROUND].visible = 1;
    sprites[SLOT_GROUND].visible = 1;
    sprites[SLOT_PLANE].x = 300;
    sprites[SLOT_PLANE].y = 60;
    sprites[SLOT_BOMB].visible = 1;
    sprites[SLOT_BOMB].x = 325;
    sprites[SLOT_BOMB].y = 220;
    const int heights[kCityColumns] = {3, 5, 8, 2, 7, 9, 4, 6, 10, 3, 5, 8, 1, 7, 6, 9, 2, 5, 8, 4};
    for (int col = 0; col < kCityColumns; ++col) {
        // Stacks stand on the bottom row: a height of 3 fills the last three rows.
        for (int row = kCityRows - heights[col]; row < kCityRows; ++row) {
            // Keeps types within 1 to 7, as 0 would leave a hole: column 2, row 11 gives 13 % 7 +
            // 1 = 7.
            cityGrid[col][row] = (col + row) % 7 + 1;
        }
    }
    struct Blast {
        SpriteSlot slot;
        int x, y, frame;
    };
    // The blast at x = -40 is cut by the left edge, so clipping shows in the picture too.
    for (Blast b : {Blast{SLOT_BLAST_A, 120, 530, 6}, Blast{SLOT_BLAST_B, -40, 380, 10},
                    Blast{SLOT_BLAST_C, 560, 540, 14}, Blast{SLOT_BRICK_BREAK, 330, 250, 4}}) {
        sprites[b.slot].x = b.x;
        sprites[b.slot].y = b.y;
        sprites[b.slot].frame = b.frame;
        sprites[b.slot].visible = 1;
    }
    ASSERT_EQ(DrawScene(), DD_OK);
    EXPECT_GT(DistinctColours(*display_), 16);
    ASSERT_TRUE(display_->WriteScreenshotPng(ShotPath("play.png").c_str()));
}
