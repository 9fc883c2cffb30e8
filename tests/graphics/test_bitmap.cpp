/*
 * Checks how pictures get from BMP files into DirectDraw surfaces, and how their colour key is
 * found and set. The first test goes through the full graphics start-up and compares each sprite's
 * surface with its decoded file. The others work on single surfaces and use injected failures to
 * reach the error paths. They read the results from return codes, surface pixels and the text sent
 * to the debug output.
 */
#include <set>

#include "graphics/bitmap.h"
#include "graphics_test.h"
#include "platform/pixels/bmp_decoder.h"
#include "platform/services/debug_output.h"

using namespace platform;

namespace {

class BitmapTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The sink holds a pointer to this fixture and is therefore removed in TearDown before
        // anything else; a later message would otherwise write into a destroyed object.
        SetDebugOutputSink([this](std::string_view text) { debug_.emplace_back(text); });
        ASSERT_EQ(DirectDrawCreateEx(&directDraw), DD_OK);
    }
    void TearDown() override {
        SetDebugOutputSink(nullptr);
        GraphicsTest::TearDown();
    }
    std::vector<std::string> debug_;
};

constexpr const char* kBrick = "DATA/BASIC/brick.bmp";

} // namespace

TEST_F(GraphicsTest, EveryGameBitmapLoadsIntoASurfaceOfItsOwnWithItsSizeAndTheMagentaKey) {
    ASSERT_EQ(InitGraphics(mainWindow), 0);
    std::set<DirectDrawSurface*> distinct;
    for (int slot = 0; slot < kSpriteCount; ++slot) {
        const Sprite& s = sprites[slot];
        ASSERT_NE(s.surface, nullptr) << slot;
        distinct.insert(s.surface);
        const auto picture = LoadBmpFile(s.fileName);
        ASSERT_TRUE(picture) << s.fileName;
        EXPECT_EQ(s.surface->Width(), picture->width) << s.fileName;
        EXPECT_EQ(s.surface->Height(), picture->height) << s.fileName;
        // The frames lie side by side in one picture: the plane's 20 frames of 80 pixels need a
        // width of at least 1600.
        EXPECT_GE(picture->width, s.frameCount * s.width) << s.fileName;
        EXPECT_GE(picture->height, s.height) << s.fileName;
        // 0xF81F is magenta in RGB565: red 31 shifted by 11 is 0xF800, green is 0, blue 31 is
        // 0x1F.
        EXPECT_EQ(s.surface->SourceColorKey(), std::optional<std::uint32_t>(0xF81F)) << s.fileName;
        const PixelPlane plane = s.surface->Plane();
        int keyed = 0;
        for (int y = 0; y < plane.height; ++y) {
            for (int x = 0; x < plane.width; ++x) {
                const std::uint16_t want =
                    XrgbToRgb565(picture->pixels[static_cast<std::size_t>(y) * plane.width + x]);
                // An assertion, so that a wrong picture stops at its first bad pixel and does not
                // report thousands of them.
                ASSERT_EQ(plane.Row(y)[x], want) << s.fileName << " at " << x << "," << y;
                keyed += want == 0xF81F;
            }
        }
        if (slot == SLOT_PLANE || slot == SLOT_BLAST_A || slot == SLOT_MENU_CURSOR) {
            EXPECT_GT(keyed, 0) << s.fileName << " has transparent pixels";
        }
    }
    // Slots that name the same file, such as those using explode.bmp, must still have a surface
    // each; a shared one would make the set smaller.
    EXPECT_EQ(distinct.size(), 32u);
}

TEST_F(BitmapTest, SettingTheKeyLeavesTheFirstPixelAsItWas) {
    DirectDrawSurface* surface = DDLoadBitmap(directDraw, kBrick, 0, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 40);
    EXPECT_EQ(surface->Height(), 40);
    const std::uint16_t first = surface->Plane().Row(0)[0];
    ASSERT_EQ(DDSetSurfaceKey(surface, 0xFF00FF), DD_OK);
    EXPECT_EQ(surface->SourceColorKey(), std::optional<std::uint32_t>(0xF81F));
    EXPECT_EQ(surface->Plane().Row(0)[0], first);

    // A value that is neither the key nor white, so a changed pixel would be noticed. Matching
    // white has to return 0xFFFF and still leave 0x4321 in place.
    surface->Plane().Row(0)[0] = 0x4321;
    EXPECT_EQ(DDMatchColor(surface, CLR_INVALID), 0x4321u)
        << "no colour: the value of pixel 0, 0 as it stands";
    EXPECT_EQ(DDMatchColor(surface, Rgb(0xFF, 0xFF, 0xFF)), 0xFFFFu);
    EXPECT_EQ(surface->Plane().Row(0)[0], 0x4321);
}

TEST_F(BitmapTest, MatchingWaitsForABusySurfaceAndGivesUpOnAFailedLock) {
    DirectDrawSurface* surface = DDLoadBitmap(directDraw, kBrick, 0, 0);
    ASSERT_NE(surface, nullptr);
    // The first two locks report a busy surface, so the right value can only come from a further
    // attempt. Any other error, as injected next, ends the matching with CLR_INVALID.
    InjectFailure("Lock", 1, DDERR_WASSTILLDRAWING);
    InjectFailure("Lock", 2, DDERR_WASSTILLDRAWING);
    EXPECT_EQ(DDMatchColor(surface, 0xFF00FF), 0xF81Fu);
    InjectFailure("Lock", 1, DDERR_GENERIC);
    EXPECT_EQ(DDMatchColor(surface, 0xFF00FF), CLR_INVALID);
    InjectFailure("Lock", 1, DDERR_GENERIC);
    EXPECT_EQ(DDSetSurfaceKey(surface, 0xFF00FF), DD_OK);
    EXPECT_EQ(surface->SourceColorKey(), std::optional<std::uint32_t>(CLR_INVALID));
}

TEST_F(BitmapTest, CopyingWithoutSurfaceOrBitmapFails) {
    DirectDrawSurface* surface = DDLoadBitmap(directDraw, kBrick, 0, 0);
    // Both the surface and the bitmap are real, so that in each call below the null argument is
    // the one thing that can make it fail.
    BitmapHandle bitmap =
        LoadImageA(nullptr, kBrick, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    EXPECT_EQ(DDCopyBitmap(nullptr, bitmap, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(DDCopyBitmap(surface, nullptr, 0, 0, 0, 0), E_FAIL);
    DeleteObject(bitmap);
    EXPECT_EQ(DDLoadBitmap(directDraw, "DATA/BASIC/none.bmp", 0, 0), nullptr);
}

TEST_F(BitmapTest, RestoringStretchesTheBitmapToTheSurfaceAndReportsOnTheDebugger) {
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
    // Twice the width and half the height of the 40 by 40 brick, so both directions are scaled and
    // by different amounts.
    desc.width = 80;
    desc.height = 20;
    DirectDrawSurface* surface = nullptr;
    ASSERT_EQ(directDraw->CreateSurface(desc, &surface), DD_OK);
    ASSERT_EQ(DDRestoreBitmap(surface, kBrick), DD_OK);
    const auto picture = LoadBmpFile(kBrick);
    // Column 41 of 80 comes from source column 41 * 40 / 80, which is 20.5 cut to 20, and row 10
    // of 20 from source row 20. That is element 820 of the decoded picture.
    EXPECT_EQ(surface->Plane().Row(10)[41], XrgbToRgb565(picture->pixels[20 * 40 + 20]));
    EXPECT_TRUE(debug_.empty());

    EXPECT_EQ(DDRestoreBitmap(surface, "DATA/BASIC/none.bmp"), E_FAIL);
    InjectFailure("GetDC");
    EXPECT_EQ(DDRestoreBitmap(surface, kBrick), DDERR_CANTCREATEDC);
    // A marker in the first pixel: it would be overwritten if the bitmap were drawn after all, as
    // the return value alone does not tell.
    surface->Plane().Row(0)[0] = 0x1111;
    InjectFailure("CreateCompatibleDC");
    EXPECT_EQ(DDRestoreBitmap(surface, kBrick), DD_OK);
    EXPECT_EQ(surface->Plane().Row(0)[0], 0x1111) << "without a memory context nothing is drawn";
    // One message for each of the three failures, in the order they were caused; the successful
    // restore at the start has added none.
    EXPECT_EQ(debug_, (std::vector<std::string>{"handle is null\n", "ddcopybitmap failed\n",
                                                "createcompatible dc failed\n"}));
    // The error paths also have to give back the bitmaps and contexts they had already obtained.
    EXPECT_EQ(LiveGdiObjects(), 0);
}
