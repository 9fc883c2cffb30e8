/*
 * Exercises the DirectDraw service on the headless display: display modes, surface creation, keyed
 * and clipped blits, lost surfaces, flips, and what a flip says about unchanged rows. Tests draw
 * into the back buffer through Blt, Lock or a plain write to Plane(), then compare single pixels
 * with values worked out in the test itself. The fixture brings everything up in a fixed order
 * (window, exclusive level, mode, flip chain, clipper), and releasing the DirectDraw object at the
 * end takes the surfaces with it. The last tests put a RowWordChecker in place of the headless
 * display, so that each presented frame can be compared with the one before.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless/headless_display.h"
#include "platform/services/ddraw.h"
#include "platform/support/fault.h"

using namespace platform;

namespace {

std::int64_t QuietProc(WindowHandle w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The class has to be registered before CreateWindowExA can look it up by name. A WS_POPUP window
// has no frame, so its client area is the full 800 x 600 of the display mode.
WindowHandle MakeWindow() {
    WindowClass wc;
    wc.procedure = QuietProc;
    wc.className = "DisplayTest";
    RegisterClassA(wc);
    return CreateWindowExA(0, "DisplayTest", "display", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                           nullptr);
}

// Writes through Plane() with no Lock or Blt, so a fill uses up no injected failure and needs no
// Unlock.
void Fill(DirectDrawSurface* s, std::uint16_t value) {
    PixelPlane p = s->Plane();
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.Row(y)[x] = value;
        }
    }
}

// Reads straight from the surface memory; x and y must lie inside the surface, as no range is
// checked here.
std::uint16_t At(DirectDrawSurface* s, int x, int y) {
    return s->Plane().Row(y)[x];
}

// In 5-6-5 this is full red and full blue with no green. It must stay different from kGround and
// from the sprite body values 0x0111 to 0x0148, or the keyed tests could not tell a skipped pixel
// from a copied one.
constexpr std::uint16_t kKey = 0xF81F;
constexpr std::uint16_t kGround = 0x1234;

// The surfaces belong to dd_: tests may drop the pointers they get, and TearDown checks that
// nothing outlives the DirectDraw object.
class DisplayTest : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, which is why the pointers
    // start as null.
    void SetUp() override {
        display_ = &headless::InstallDisplay();
        window_ = MakeWindow();
        ASSERT_EQ(DirectDrawCreateEx(&dd_), DD_OK);
        // Exclusive level comes before the mode, since SetDisplayMode answers
        // DDERR_NOEXCLUSIVEMODE to an object that does not hold it.
        ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(dd_->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
        SurfaceDesc desc;
        // The flags name the fields of the description that count; backBufferCount means nothing
        // without DDSD_BACKBUFFERCOUNT.
        desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        ASSERT_EQ(dd_->CreateSurface(desc, &primary_), DD_OK);
        ASSERT_EQ(primary_->GetAttachedSurface(SurfaceCaps{DDSCAPS_BACKBUFFER}, &back_), DD_OK);
        // In DirectDraw a blit reaching past the surface needs a clipper on the destination. The
        // tests that draw at negative positions or over the right and bottom edges depend on this
        // one.
        DirectDrawClipper* clipper = nullptr;
        ASSERT_EQ(dd_->CreateClipper(0, &clipper), DD_OK);
        ASSERT_EQ(clipper->SetHWnd(0, window_), DD_OK);
        ASSERT_EQ(back_->SetClipper(clipper), DD_OK);
    }
    void TearDown() override {
        // Null when SetUp stopped early, or when a test has released the object itself and cleared
        // the pointer.
        if (dd_ != nullptr) {
            dd_->Release();
        }
        // Counted after the release, so a surface or second DirectDraw object left behind by a
        // test shows up here.
        EXPECT_EQ(LiveDirectDrawObjects(), 0);
        // A failure that was injected but not used up would otherwise hit the next test.
        ClearInjectedFailures();
        headless::UninstallDisplay();
        ResetWindowSystem();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The caller
    // does not have to release the surface.
    DirectDrawSurface* OffScreen(int w, int h) {
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
        desc.width = w;
        desc.height = h;
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(desc, &s), DD_OK);
        return s;
    }

    // A 10 x 6 sprite: a keyed frame one pixel wide around a body whose pixel
    // values tell their source position apart.
    DirectDrawSurface* KeyedSprite() {
        DirectDrawSurface* s = OffScreen(10, 6);
        PixelPlane p = s->Plane();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Besides the frame, the single pixel (4, 2) is keyed, so row 2 has a hole between
                // two drawn runs and a blit cannot get by with one run per row.
                const bool edge = x == 0 || y == 0 || x == 9 || y == 5 || (x == 4 && y == 2);
                // With x below 16, y * 16 + x is different for each pixel: (3, 1) becomes 0x0113
                // and (8, 4) becomes 0x0148.
                p.Row(y)[x] = edge ? kKey : static_cast<std::uint16_t>(0x0100 + y * 16 + x);
            }
        }
        // The key is a range from low to high; equal ends make it a single colour.
        ColorKey key{kKey, kKey};
        EXPECT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        return s;
    }

    headless::HeadlessDisplay* display_ = nullptr;
    WindowHandle window_ = nullptr;
    DirectDraw* dd_ = nullptr;
    DirectDrawSurface* primary_ = nullptr;
    DirectDrawSurface* back_ = nullptr;
};

} // namespace

TEST_F(DisplayTest, OnlyTheGamesDisplayModeIsAccepted) {
    struct Mode {
        int w, h, bits;
    };
    // Each mode misses 800 x 600 x 16 in size or in depth; the last has the right numbers with the
    // sides swapped.
    for (Mode m : {Mode{640, 480, 16}, Mode{800, 600, 32}, Mode{800, 600, 8}, Mode{1024, 768, 16},
                   Mode{600, 800, 16}}) {
        EXPECT_EQ(dd_->SetDisplayMode(m.w, m.h, m.bits, 0, 0), DDERR_INVALIDMODE)
            << m.w << "x" << m.h << "x" << m.bits;
    }
    // The rights belong to the object, not the process: a second object is refused even the
    // correct mode while it has no exclusive level, and it cannot get that level without a window.
    // It is released here because TearDown expects no live objects.
    DirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(&other), DD_OK);
    EXPECT_EQ(other->SetDisplayMode(800, 600, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(other->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    other->Release();
}

TEST_F(DisplayTest, TheFlipChainAndOffScreenSurfacesAreRgb565) {
    SurfaceDesc desc;
    ASSERT_EQ(back_->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.width, 800);
    EXPECT_EQ(desc.height, 600);
    EXPECT_TRUE(desc.caps.caps & DDSCAPS_BACKBUFFER);
    DirectDrawSurface* s = OffScreen(3, 2);
    // Lock fills the same description that GetSurfaceDesc filled before, now with the pitch and
    // the memory address as well.
    ASSERT_EQ(s->Lock(nullptr, &desc, 0), DD_OK);
    EXPECT_EQ(desc.width, 3);
    EXPECT_EQ(desc.height, 2);
    EXPECT_EQ(desc.pixelFormat.rgbBitCount, 16u);
    EXPECT_EQ(desc.pixelFormat.redMask, 0xF800u);
    EXPECT_EQ(desc.pixelFormat.greenMask, 0x07E0u);
    EXPECT_EQ(desc.pixelFormat.blueMask, 0x001Fu);
    // Three pixels of two bytes need only 6 bytes, so a pitch of 8 or more shows that short rows
    // are padded.
    EXPECT_GE(desc.pitch, 8) << "a 32-bit read at the start of the memory stays inside the row";
    EXPECT_NE(desc.memory, nullptr);
    // Locks do not nest: the second is refused and leaves the first in force, so one Unlock ends
    // it and another finds nothing locked.
    EXPECT_EQ(s->Lock(nullptr, &desc, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

    SurfaceDesc bad;
    bad.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    bad.caps.caps = DDSCAPS_OFFSCREENPLAIN;
    // An empty side, a negative side, and a size whose product is too large: 2^20 times 2^20 is
    // 2^40, which wraps to 0 in 32-bit arithmetic and would look harmless if multiplied that way.
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {1 << 20, 1 << 20}}) {
        bad.width = w;
        bad.height = h;
        DirectDrawSurface* none = nullptr;
        EXPECT_EQ(dd_->CreateSurface(bad, &none), DDERR_INVALIDPARAMS) << w << "x" << h;
    }
}

TEST_F(DisplayTest, KeyedBlitLeavesTheDestinationWhereTheSourceHoldsTheKey) {
    DirectDrawSurface* sprite = KeyedSprite();
    Fill(back_, kGround);
    // Right and bottom are exclusive: 110 - 100 gives the sprite's 10 columns and 56 - 50 its 6
    // rows.
    Rect dest{100, 50, 110, 56};
    ASSERT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            const std::uint16_t s = At(sprite, x, y);
            EXPECT_EQ(At(back_, 100 + x, 50 + y), s == kKey ? kGround : s) << x << "," << y;
        }
    }
    // The nearest pixels outside the rectangle on the left and on the right, where a copy one
    // column too wide would show.
    EXPECT_EQ(At(back_, 99, 50), kGround);
    EXPECT_EQ(At(back_, 110, 55), kGround);

    // Without the key flag, the key colour is copied like any other.
    ASSERT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT), DD_OK);
    EXPECT_EQ(At(back_, 100, 50), kKey);
}

// Guards against a blit that goes by an earlier reading of where the key lies in the source.
TEST_F(DisplayTest, KeyedBlitSeesPictureChangesMadeThroughLock) {
    DirectDrawSurface* sprite = KeyedSprite();
    Rect dest{0, 0, 10, 6};
    // This blit comes before the change, so whatever the service may remember about the sprite is
    // already in place when Lock alters it.
    ASSERT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
    SurfaceDesc desc;
    ASSERT_EQ(sprite->Lock(nullptr, &desc, 0), DD_OK);
    // With no rectangle given, the memory starts at pixel (0, 0), which held the key until now and
    // so turns from skipped to drawn.
    static_cast<std::uint16_t*>(desc.memory)[0] = 0x0777;
    ASSERT_EQ(sprite->Unlock(nullptr), DD_OK);
    Fill(back_, kGround);
    ASSERT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
    EXPECT_EQ(At(back_, 0, 0), 0x0777);
    // The neighbour still holds the key, so only the altered pixel may have changed its treatment.
    EXPECT_EQ(At(back_, 1, 0), kGround);
}

// A destination partly or wholly off the surface is no error: Blt returns DD_OK and draws the part
// that is visible, down to nothing at all.
TEST_F(DisplayTest, DestinationIsClippedAtEveryEdge) {
    DirectDrawSurface* sprite = KeyedSprite();
    // Frame 1 of a two-frame strip would start at x 10; here one frame, various positions.
    const std::vector<std::pair<int, int>> positions = {{-4, 100},  {795, 100}, {300, -3},  {300, 597},
                                                        {-8, -4},   {796, 598}, {-10, 100}, {800, 100},
                                                        {300, 600}, {-9, -5}};
    for (auto [px, py] : positions) {
        Fill(back_, kGround);
        Rect dest{px, py, px + 10, py + 6};
        ASSERT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK) << px << "," << py;
        int drawn = 0;
        // Looks at the sprite's area plus a border of one pixel, cut to the surface. For a sprite
        // at x -4 that is columns 0 to 6; for one at x 800 it is column 799 alone, which must stay
        // untouched.
        for (int y = std::max(py - 1, 0); y < std::min(py + 7, 600); ++y) {
            for (int x = std::max(px - 1, 0); x < std::min(px + 11, 800); ++x) {
                // Maps the screen pixel back to the sprite, so the check also catches a clipped
                // copy that starts at the wrong source pixel. At px -4, screen column 0 must show
                // sprite column 4.
                const int sx = x - px;
                const int sy = y - py;
                std::uint16_t want = kGround;
                if (sx >= 0 && sx < 10 && sy >= 0 && sy < 6 && At(sprite, sx, sy) != kKey) {
                    want = At(sprite, sx, sy);
                    ++drawn;
                }
                ASSERT_EQ(At(back_, x, y), want)
                    << "sprite at " << px << "," << py << " pixel " << x << "," << y;
            }
        }
        // Positions where nothing may appear. At (-9, -5) one sprite pixel is still on the
        // surface, but it is the corner (9, 5), which holds the key.
        if (px <= -10 || px >= 800 || py >= 600 || (px <= -9 && py <= -5)) {
            EXPECT_EQ(drawn, 0);
        }
    }
}

TEST_F(DisplayTest, FramesOfAStripAreCutOutBySourceRectangle) {
    DirectDrawSurface* strip = OffScreen(30, 4);
    PixelPlane p = strip->Plane();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Each frame is 10 columns wide, starts with two keyed columns and is otherwise filled
            // with its own number: column 13 belongs to frame 2 and holds 2.
            p.Row(y)[x] = (x % 10 < 2) ? kKey : static_cast<std::uint16_t>(x / 10 + 1);
        }
    }
    ColorKey key{kKey, kKey};
    ASSERT_EQ(strip->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    Fill(back_, kGround);
    Rect src{20, 0, 30, 4};
    // Five columns are cut off on the left, so the source start has to move from 20 to 25 too. A
    // copy that still began at 20 would leave the ground showing at x 0 and 1, where the keyed
    // columns would fall.
    Rect dest{-5, 10, 5, 14};
    ASSERT_EQ(back_->Blt(&dest, strip, &src, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
    // Columns 25..29 of the strip (frame 3, past its keyed left edge) land at 0..4.
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(At(back_, x, 10), 3) << x;
    }
    EXPECT_EQ(At(back_, 5, 10), kGround);
}

TEST_F(DisplayTest, SourceRectangleOutsideTheSourceIsRefused) {
    DirectDrawSurface* sprite = KeyedSprite();
    Fill(back_, kGround);
    // The first four stick out by one pixel on one side each; then come an empty one, a reversed
    // one, one of enormous height and one of all zeros. The source is refused rather than clipped,
    // unlike the destination.
    const std::vector<Rect> sources = {{1, 0, 11, 6}, {0, 1, 10, 7}, {-1, 0, 9, 6},       {0, -1, 10, 5},
                                       {5, 0, 5, 6},  {6, 0, 4, 6},  {0, 0, 10, 1 << 30}, {0, 0, 0, 0}};
    for (const Rect& src : sources) {
        // The destination gets the same size as the source, so the refusal cannot be put down to a
        // difference in size.
        Rect dest{100, 100, 100 + (src.right - src.left), 100 + (src.bottom - src.top)};
        EXPECT_EQ(back_->Blt(&dest, sprite, &src, DDBLT_WAIT | DDBLT_KEYSRC), DDERR_INVALIDRECT)
            << src.left << "," << src.top << "," << src.right << "," << src.bottom;
    }
    Rect src{0, 0, 10, 6};
    // Here the source is valid, but 20 columns are asked of 10: blits do not stretch.
    Rect stretched{100, 100, 120, 106};
    EXPECT_EQ(back_->Blt(&stretched, sprite, &src, DDBLT_WAIT | DDBLT_KEYSRC), DDERR_INVALIDRECT);
    // A refused blit must not have written anything before it gave up.
    for (int y = 95; y < 130; ++y) {
        for (int x = 95; x < 130; ++x) {
            ASSERT_EQ(At(back_, x, y), kGround);
        }
    }
}

TEST_F(DisplayTest, AnInjectedLossLastsUntilEachSurfaceIsRestored) {
    DirectDrawSurface* sprite = KeyedSprite();
    Rect dest{0, 0, 10, 6};
    // Only one failure is injected, yet the second Blt fails as well: DDERR_SURFACELOST puts the
    // surfaces into a lost state, whereas another code, such as DDERR_WASSTILLDRAWING, is over
    // after one call.
    InjectFailure("Blt", 1, DDERR_SURFACELOST);
    EXPECT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DDERR_SURFACELOST);
    EXPECT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DDERR_SURFACELOST);
    EXPECT_EQ(primary_->Flip(nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(sprite->IsLost(), DDERR_SURFACELOST);
    // The pixel held 0x0111 before the loss, so a caller has to draw its pictures again after
    // restoring.
    EXPECT_EQ(At(sprite, 1, 1), 0) << "the memory is gone";

    EXPECT_EQ(primary_->Restore(), DD_OK);
    EXPECT_EQ(back_->IsLost(), DD_OK) << "restoring the primary surface restores its chain";
    EXPECT_EQ(primary_->Flip(nullptr, 0), DD_OK);
    // The back buffer is usable again, but a blit also needs its source, and off-screen surfaces
    // have to be restored one by one.
    EXPECT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DDERR_SURFACELOST);
    EXPECT_EQ(sprite->Restore(), DD_OK);
    EXPECT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);

    // Loses everything at once with no failing call to start it; Flip and GetDC have to notice the
    // state by themselves.
    LoseAllSurfaces();
    EXPECT_EQ(primary_->Flip(nullptr, 0), DDERR_SURFACELOST);
    DeviceContext dc = nullptr;
    EXPECT_EQ(sprite->GetDC(&dc), DDERR_SURFACELOST);
}

TEST_F(DisplayTest, FlipShowsTheBackBufferAndTheScreenshotHoldsIt) {
    // Pure red everywhere and pure blue in the very last pixel: swapped channels or a wrong row
    // length would show at one end or the other.
    Fill(back_, 0xF800);
    back_->Plane().Row(599)[799] = 0x001F;
    ASSERT_EQ(primary_->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(display_->FramesShown(), 1u);
    EXPECT_EQ(display_->PixelAt(0, 0), 0xF800);
    EXPECT_EQ(display_->PixelAt(799, 599), 0x001F);
    // Overwrites the back buffer after the flip, to prove that the shown frame does not share its
    // memory with the next drawing.
    Fill(back_, 0);
    EXPECT_EQ(display_->PixelAt(0, 0), 0xF800) << "drawing the next frame does not touch the screen";

    const std::string path = std::string(VELMORA2_BINARY_DIR) + "/test_ddraw_flip.png";
    ASSERT_TRUE(display_->WriteScreenshotPng(path.c_str()));
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // The format must be chosen before PNG_IMAGE_SIZE, which depends on it: 800 x 600 x 3 gives
    // 1,440,000 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 800u);
    EXPECT_EQ(image.height, 600u);
    // Five bits have to widen to the full range: 31 becomes 255, not the 248 that a plain shift
    // would give.
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
    // Start of the last pixel's three bytes, the blue one set above.
    const std::size_t last = rgb.size() - 3;
    EXPECT_EQ(rgb[last], 0);
    EXPECT_EQ(rgb[last + 2], 255);
    std::remove(path.c_str());
}

TEST_F(DisplayTest, ReleasingTheDisplayObjectFreesEverySurface) {
    for (int i = 0; i < 5; ++i) {
        OffScreen(4, 4);
    }
    // Five off-screen surfaces plus the primary surface and its back buffer.
    EXPECT_EQ(dd_->SurfaceCount(), 7);
    DirectDrawSurface* one = OffScreen(4, 4);
    // Zero references left means the surface is gone at once, and the count falls from 8 back to
    // 7.
    EXPECT_EQ(one->Release(), 0u);
    EXPECT_EQ(dd_->SurfaceCount(), 7);
    EXPECT_EQ(dd_->Release(), 0u);
    // Keeps TearDown from releasing the object a second time.
    dd_ = nullptr;
    EXPECT_FALSE(display_->IsOpen());
}

TEST_F(DisplayTest, EveryOperationCanBeMadeToFail) {
    const std::vector<std::string> operations = {"Blt", "Flip", "Restore", "Lock", "GetDC", "SetColorKey"};
    DirectDrawSurface* sprite = KeyedSprite();
    Rect dest{0, 0, 10, 6};
    ColorKey key{kKey, kKey};
    SurfaceDesc desc;
    DeviceContext dc = nullptr;
    // Failures are held by operation name, so all six can wait side by side, each used up by the
    // first call of its own operation.
    for (const std::string& op : operations) {
        InjectFailure(op, 1, DDERR_WASSTILLDRAWING);
    }
    EXPECT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(primary_->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(sprite->Restore(), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(sprite->Lock(nullptr, &desc, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(sprite->GetDC(&dc), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(sprite->SetColorKey(DDCKEY_SRCBLT, &key), DDERR_WASSTILLDRAWING);
    // The flip that failed must not have shown a frame.
    EXPECT_EQ(display_->FramesShown(), 0u);
    // The injected failure is spent, and it left the surfaces usable.
    EXPECT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);

    // Without a count and code some default failure is returned, so the test asks only for failure
    // and for an untouched pointer.
    InjectFailure("DirectDrawCreateEx");
    DirectDraw* none = nullptr;
    EXPECT_TRUE(Failed(DirectDrawCreateEx(&none)));
    EXPECT_EQ(none, nullptr);
}

// Checks what a flip says of the rows that may differ from the frame before
// against the frames themselves.
class RowWordChecker final : public DisplayOutput {
  public:
    HResult Open(std::int32_t, std::int32_t) override { return DD_OK; }
    void Present(const Frame& frame) override {
        // Rows are packed without the stride, so that two frames can be compared even if their
        // strides differ.
        std::vector<std::uint16_t> now(static_cast<std::size_t>(frame.width) * frame.height);
        for (int y = 0; y < frame.height; ++y) {
            std::copy_n(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride, frame.width,
                        now.begin() + static_cast<std::ptrdiff_t>(y) * frame.width);
        }
        said.clear();
        // The word on the rows is relative to the frame just before, so it counts only when the
        // serial numbers follow each other. A first frame with serial 1 would pass that test
        // against the initial 0, hence the check that a last frame exists.
        if (frame.rowsMayDiffer != nullptr && frame.serial == lastSerial + 1 && !last.empty()) {
            ++worded;
            said.assign(frame.rowsMayDiffer, frame.rowsMayDiffer + frame.height);
            for (int y = 0; y < frame.height; ++y) {
                const auto row = static_cast<std::ptrdiff_t>(y) * frame.width;
                // Checked in one direction only: a row marked 0 must be equal, while a row marked
                // as possibly different may turn out equal without harm.
                if (frame.rowsMayDiffer[y] == 0 &&
                    !std::equal(now.begin() + row, now.begin() + row + frame.width, last.begin() + row)) {
                    ++wrongRows;
                }
            }
        }
        // Replaced only after the comparison, and also for frames without a word, so the next
        // frame finds its true predecessor.
        last = std::move(now);
        lastSerial = frame.serial;
    }
    void Close() override {}
    std::vector<std::uint16_t> last;
    std::vector<std::uint8_t> said; // the last flip's word on each row (empty: none)
    std::uint64_t lastSerial = 0;
    // Counts the flips that could be checked; without it, wrongRows staying 0 would prove nothing
    // if no flip ever gave a word.
    int worded = 0;
    int wrongRows = 0;
};

// A background copied whole every frame is copied again only where something
// was drawn over it since; every frame still shows exactly what was drawn, and
// the rows a flip says are the same as in the frame before are.
TEST_F(DisplayTest, ABackgroundCopiedEveryFrameShowsExactlyWhatWasDrawnOverIt) {
    RowWordChecker checker;
    SetDisplayOutput(&checker);
    // Neighbours differ by 31 across and by 7 down, so a copy that is off by a pixel shows. The
    // largest value, 799 * 31 + 599 * 7 + 5 = 28967, stays below kKey, so neither background holds
    // the key by chance.
    auto pattern = [](int x, int y, int seed) { return static_cast<std::uint16_t>(x * 31 + y * 7 + seed); };
    DirectDrawSurface* sky = OffScreen(800, 600);
    DirectDrawSurface* city = OffScreen(800, 600);
    DirectDrawSurface* patch = OffScreen(20, 3);
    DirectDrawSurface* sprite = KeyedSprite();
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            sky->Plane().Row(y)[x] = pattern(x, y, 0);
            city->Plane().Row(y)[x] = pattern(x, y, 5);
        }
    }
    Fill(patch, 0x4444);
    // The sky is keyed and copied with its key, as sprites are, but holds no pixel of the key colour.
    ColorKey key{kKey, kKey};
    ASSERT_EQ(sky->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

    // The different ways in which pixels can change between two copies of the background. Each
    // needs its own bookkeeping in the service, and one that is forgotten leaves old pixels on the
    // screen.
    enum class Over { Nothing, Sprite, Patch, LockedPixel, SkyChanged, Context, SelfCopy, OnTheScreen };
    struct Frame {
        DirectDrawSurface* background;
        Over over;
        int x, y;
    };
    // The Nothing frames do the checking: whatever was drawn before them must be gone. Often two
    // follow each other, so that remains in either surface of the flip chain would come to light.
    // Patch at y 597 and the sprite at (790, 594) end exactly at the surface edges, and the city
    // frames change the background under the service.
    const Frame frames[] = {
        {sky, Over::Sprite, 10, 10},     {sky, Over::Sprite, 10, 300},       {sky, Over::Nothing, 0, 0},
        {sky, Over::Nothing, 0, 0},      {sky, Over::LockedPixel, 5, 500},   {sky, Over::Nothing, 0, 0},
        {sky, Over::Patch, 0, 597},      {sky, Over::Nothing, 0, 0},         {sky, Over::Nothing, 0, 0},
        {sky, Over::SkyChanged, 7, 100}, {sky, Over::Nothing, 0, 0},         {city, Over::Sprite, 790, 594},
        {sky, Over::Nothing, 0, 0},      {sky, Over::Context, 0, 0},         {sky, Over::SelfCopy, 40, 200},
        {sky, Over::Nothing, 0, 0},      {sky, Over::Nothing, 0, 0},         {city, Over::Nothing, 0, 0},
        {sky, Over::Sprite, 300, 300},   {sky, Over::OnTheScreen, 300, 300}, {sky, Over::Nothing, 0, 0},
        {sky, Over::Nothing, 0, 0},
    };
    // The test's own copy of the sky, so that expectations are never read from the surface under
    // test.
    std::vector<std::uint16_t> skyModel(800 * 600);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            skyModel[static_cast<std::size_t>(y * 800 + x)] = pattern(x, y, 0);
        }
    }
    int index = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(index++));
        // The background itself changes before it is copied, so this very frame must show the new
        // pixel even though nothing was drawn over the back buffer there.
        if (f.over == Over::SkyChanged) {
            SurfaceDesc desc;
            ASSERT_EQ(sky->Lock(nullptr, &desc, 0), DD_OK);
            // The pitch is in bytes and the pointer steps by two: with a pitch of 1600, pixel (7,
            // 100) is element 80007.
            static_cast<std::uint16_t*>(desc.memory)[f.y * desc.pitch / 2 + f.x] = 0x0F0F;
            ASSERT_EQ(sky->Unlock(nullptr), DD_OK);
            skyModel[static_cast<std::size_t>(f.y * 800 + f.x)] = 0x0F0F;
        }
        // No rectangles means the whole surface, which is the case where the copy can be cut down
        // to the places drawn over.
        ASSERT_EQ(
            back_->Blt(nullptr, f.background, nullptr, DDBLT_WAIT | (f.background == sky ? DDBLT_KEYSRC : 0)),
            DD_OK);
        std::vector<std::uint16_t> expected(800 * 600);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                expected[static_cast<std::size_t>(y * 800 + x)] =
                    f.background == sky ? skyModel[static_cast<std::size_t>(y * 800 + x)] : pattern(x, y, 5);
            }
        }
        // Drops whatever falls outside, as the clipper does for the real drawing.
        auto put = [&](int x, int y, std::uint16_t v) {
            if (x >= 0 && x < 800 && y >= 0 && y < 600) {
                expected[static_cast<std::size_t>(y * 800 + x)] = v;
            }
        };
        switch (f.over) {
        case Over::Sprite:
        case Over::OnTheScreen: {
            Rect dest{f.x, f.y, f.x + 10, f.y + 6};
            ASSERT_EQ(back_->Blt(&dest, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 10; ++x) {
                    if (At(sprite, x, y) != kKey) {
                        put(f.x + x, f.y + y, At(sprite, x, y));
                    }
                }
            }
            break;
        }
        case Over::Patch: {
            Rect dest{f.x, f.y, f.x + 20, f.y + 3};
            ASSERT_EQ(back_->Blt(&dest, patch, nullptr, DDBLT_WAIT), DD_OK);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 20; ++x) {
                    put(f.x + x, f.y + y, 0x4444);
                }
            }
            break;
        }
        case Over::LockedPixel: {
            Rect area{f.x, f.y, f.x + 1, f.y + 1};
            SurfaceDesc desc;
            // With a rectangle, the memory address is that of the rectangle's first pixel, so the
            // write below needs no offset; Unlock is given the same rectangle.
            ASSERT_EQ(back_->Lock(&area, &desc, 0), DD_OK);
            *static_cast<std::uint16_t*>(desc.memory) = 0x0ABC;
            ASSERT_EQ(back_->Unlock(&area), DD_OK);
            put(f.x, f.y, 0x0ABC);
            break;
        }
        case Over::Context: {
            DeviceContext dc = nullptr;
            ASSERT_EQ(back_->GetDC(&dc), DD_OK);
            back_->Plane().Row(599)[799] = 0x0123; // what a drawing through the context leaves
            ASSERT_EQ(back_->ReleaseDC(dc), DD_OK);
            put(799, 599, 0x0123);
            break;
        }
        case Over::SelfCopy: {
            Rect from{0, 0, 10, 2};
            Rect dest{f.x, f.y, f.x + 10, f.y + 2};
            ASSERT_EQ(back_->Blt(&dest, back_, &from, DDBLT_WAIT), DD_OK);
            // Reads come from a snapshot, so pixels already put cannot be read again as source,
            // whatever the two rectangles are.
            const std::vector<std::uint16_t> before = expected;
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 10; ++x) {
                    put(f.x + x, f.y + y, before[static_cast<std::size_t>(y * 800 + x)]);
                }
            }
            break;
        }
        case Over::Nothing:
        case Over::SkyChanged:
            break;
        }
        ASSERT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        if (f.over == Over::OnTheScreen) {
            // The frame shown drawn over once shown: the next flip cannot go by what it held.
            ASSERT_EQ(primary_->Blt(nullptr, sky, nullptr, DDBLT_WAIT), DD_OK);
            // The screen now shows the bare sky, not the frame that was flipped, so the
            // expectation is replaced as well.
            expected.assign(skyModel.begin(), skyModel.end());
        }
        // Counted instead of checked one by one, so a bad frame gives one message and not up to
        // 480,000.
        int wrong = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                wrong += At(primary_, x, y) != expected[static_cast<std::size_t>(y * 800 + x)] ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels on the screen that were not drawn there";
    }
    EXPECT_EQ(checker.wrongRows, 0) << "rows said to be the same that were not";
    // Of the 22 frames some cannot have a word, such as the first; the lower bound makes sure that
    // the check above was really put to use.
    EXPECT_GE(checker.worded, 8) << "flips that said which rows may differ";
    // The checker lives only as long as this test, so the output goes back to the fixture's
    // display.
    SetDisplayOutput(display_);
}

// The city is drawn again each frame as it was while the plane flies over it:
// only the rows where something moved, appeared or went may differ.
TEST_F(DisplayTest, ACityDrawnAgainAsItWasLeavesItsRowsAsTheyWere) {
    RowWordChecker checker;
    SetDisplayOutput(&checker);
    DirectDrawSurface* sky = OffScreen(800, 600);
    Fill(sky, 0x1234);
    DirectDrawSurface* brick = KeyedSprite();
    DirectDrawSurface* plane = KeyedSprite();
    struct Case {
        const char* what = "";
        int planeX = 0;
        bool firstBrick = true;
        std::vector<std::pair<int, int>> rows; // [top, bottom) that may differ
        bool planeRepainted = false;
    };
    // Rows are half-open and the plane covers 50 to 55. When the first brick goes, the later draws
    // each move up one place in the order, so their rows 50 and 300 count as possibly different
    // too, although their pixels are the same. One frame later the order matches again and no row
    // is marked.
    const std::vector<Case> cases = {
        {"the first frame", 10, true, {}},
        {"the second: the plane's rows as in the first", 10, true, {}},
        {"the plane moved", 15, true, {{50, 56}}},
        {"the plane moved again", 20, true, {{50, 56}}},
        {"the first brick gone, the draws after it in other places of the order",
         20,
         false,
         {{50, 56}, {300, 306}, {400, 406}}},
        {"the city as it was the frame before", 20, false, {}},
        {"the plane's picture changed, drawn where it was", 20, false, {{50, 56}}, true},
        {"and as it was the frame before", 20, false, {}},
    };
    int frame = 0;
    for (const Case& c : cases) {
        if (c.planeRepainted) {
            SurfaceDesc desc;
            ASSERT_EQ(plane->Lock(nullptr, &desc, 0), DD_OK);
            // Pixel (1, 1), the first one inside the keyed frame. A change to a keyed pixel's
            // neighbour in the frame would be no good here, as this one is sure to be visible.
            static_cast<std::uint16_t*>(desc.memory)[desc.pitch / 2 + 1] = 0x0F0F;
            ASSERT_EQ(plane->Unlock(nullptr), DD_OK);
        }
        ASSERT_EQ(back_->Blt(nullptr, sky, nullptr, DDBLT_WAIT), DD_OK);
        // The brick at (100, 400) is drawn first, so leaving it out shifts all the draws that
        // follow.
        for (const auto& [x, y] : {std::pair{100, 400}, std::pair{140, 400}, std::pair{100, 300}}) {
            if (x == 100 && y == 400 && !c.firstBrick) {
                continue;
            }
            Rect at{x, y, x + 10, y + 6};
            ASSERT_EQ(back_->Blt(&at, brick, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
        }
        Rect at{c.planeX, 50, c.planeX + 10, 56};
        ASSERT_EQ(back_->Blt(&at, plane, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
        ASSERT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        if (frame++ < 2) {
            continue; // the first two flips follow pictures over no copy yet
        }
        // An empty list would mean that the flip gave no word at all, which is a different failure
        // from a wrong one.
        ASSERT_EQ(checker.said.size(), 600u) << c.what;
        std::vector<std::uint8_t> expected(600, 0);
        for (const auto& [top, bottom] : c.rows) {
            std::fill(expected.begin() + top, expected.begin() + bottom, std::uint8_t{1});
        }
        // Stricter than wrongRows: the marks must match exactly, so marking too many rows fails as
        // well.
        EXPECT_EQ(checker.said, expected) << c.what;
    }
    EXPECT_EQ(checker.wrongRows, 0) << "rows said to be the same that were not";
    SetDisplayOutput(display_);
}

// However many things are drawn over the copy in a frame, a row said to be
// as it was is as it was.
TEST_F(DisplayTest, EveryDrawCountsHoweverManyAFrameHas) {
    RowWordChecker checker;
    SetDisplayOutput(&checker);
    DirectDrawSurface* sky = OffScreen(800, 600);
    Fill(sky, 0x1234);
    DirectDrawSurface* sprite = KeyedSprite();
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(back_->Blt(nullptr, sky, nullptr, DDBLT_WAIT), DD_OK);
        // The first 1499 draws lie in a grid of 79 columns, 10 pixels apart, with rows 7 apart:
        // draw 80 is at (10, 7). Only the last one changes, between y 500 and 550, so a record
        // that stopped after some number of draws would miss it and call its rows unchanged.
        for (int i = 0; i < 1500; ++i) {
            // The same each frame, but for the last, which moves between two rows.
            const int x = i == 1499 ? 400 : i % 79 * 10;
            const int y = i == 1499 ? 500 + frame % 2 * 50 : i / 79 * 7;
            Rect at{x, y, x + 10, y + 6};
            ASSERT_EQ(back_->Blt(&at, sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC), DD_OK);
        }
        ASSERT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    }
    EXPECT_GE(checker.worded, 2) << "flips that said which rows may differ";
    EXPECT_EQ(checker.wrongRows, 0) << "rows said to be the same that were not";
    SetDisplayOutput(display_);
}
