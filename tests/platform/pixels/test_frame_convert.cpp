/*
 * Checks the way from a 16-bit RGB565 frame to the screen: finding what changed, fitting the frame
 * into a window, scaling it and converting its pixels. Whole rows are compared with the one-pixel
 * conversions, and partial redraws with a full redraw. FrameScaler must be configured before it
 * draws, and FrameChanges keeps the previous frame, so in its tests each Update depends on those
 * before it. Rectangles, bands and column ranges are half-open: right and bottom are the first
 * positions outside.
 */
#include "platform/pixels/frame_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pixels/blitter.h"
#include "platform/pixels/pixel_format.h"

using namespace platform;

namespace {

// Runs a check with the widest moves allowed and with the portable path.
class FrameRows : public ::testing::TestWithParam<bool> {
  protected:
    // The switch lives outside the fixture and outlasts a test. TearDown puts it back to true so
    // that the plain TESTs, which don't set it, aren't left on the portable path.
    void SetUp() override { AllowWideMoves(GetParam()); }
    void TearDown() override { AllowWideMoves(true); }
};

// Each TEST_P runs twice, and the suffix tells which path failed.
INSTANTIATE_TEST_SUITE_P(Moves, FrameRows, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wide" : "Portable"; });

TEST_P(FrameRows, EveryRgb565ValueExpandsLikeTheDisplayReadsItBack) {
    // There are just 65536 possible pixels, so the test goes through them all and the index of a
    // pixel is also its value.
    std::vector<std::uint16_t> all(65536);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::uint32_t> xrgb(all.size());
    std::vector<std::uint32_t> xbgr(all.size());
    Rgb565ToTrueColourRow(xrgb.data(), all.data(), all.size(), TargetLayout::Xrgb8888);
    Rgb565ToTrueColourRow(xbgr.data(), all.data(), all.size(), TargetLayout::Xbgr8888);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The single-pixel functions give the colour without the top byte; a row conversion must
        // set it to 0xFF in both layouts.
        ASSERT_EQ(xrgb[i], 0xFF000000u | Rgb565ToXrgb(all[i])) << i;
        ASSERT_EQ(xbgr[i], 0xFF000000u | Rgb565ToColorRef(all[i])) << i;
    }
    EXPECT_EQ(xrgb[0xFFFF], 0xFFFFFFFFu) << "white stays white";
    EXPECT_EQ(xbgr[0xF800], 0xFF0000FFu) << "red in the low byte";
}

TEST_P(FrameRows, RowsOfAnyLengthStopAtTheirLastPixel) {
    // Lengths from 1 to 40 cover rows shorter than a wide move, whole multiples of one and all the
    // leftovers in between. Both buffers are one pixel longer than the row to catch a write past
    // it.
    for (std::size_t n = 1; n <= 40; ++n) {
        std::vector<std::uint16_t> narrow(n + 1, 0);
        // No conversion can produce this guard value, because converted pixels have 0xFF in the
        // top byte.
        std::vector<std::uint32_t> wide(n + 1, 0x12345678u);
        for (std::size_t i = 0; i < n; ++i) {
            narrow[i] = static_cast<std::uint16_t>(0x1234 + 977 * i);
        }
        Rgb565ToTrueColourRow(wide.data(), narrow.data(), n, TargetLayout::Xrgb8888);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(wide[i], 0xFF000000u | Rgb565ToXrgb(narrow[i])) << n << " " << i;
        }
        EXPECT_EQ(wide[n], 0x12345678u) << "the pixel after the row, n " << n;

        std::vector<std::uint32_t> bitmap(n + 1);
        // The extra source pixel is zero, so a conversion running one too far would replace this
        // guard with 0.
        std::vector<std::uint16_t> back(n + 1, 0xBEEF);
        for (std::size_t i = 0; i < n; ++i) {
            bitmap[i] = static_cast<std::uint32_t>(0x00FF00FFu ^ (0x010203u * (i + 7)));
        }
        XrgbToRgb565Row(back.data(), bitmap.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(back[i], XrgbToRgb565(bitmap[i])) << n << " " << i;
        }
        EXPECT_EQ(back[n], 0xBEEF) << "the pixel after the row, n " << n;
    }
}

TEST(FitRect, KeepsTheAspectAndCentres) {
    struct Case {
        std::int32_t w, h;
        Rect want;
    };
    // The larger scale that fits both ways decides. 1920 x 1080 allows 2.4 across but 1.8 down, so
    // the picture is 1440 wide and the 480 left over are split into 240 on each side. A smaller
    // target shrinks the picture.
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}},     {1000, 600, {100, 0, 900, 600}},    {800, 700, {0, 50, 800, 650}},
        {1280, 1024, {0, 32, 1280, 992}}, {1920, 1080, {240, 0, 1680, 1080}}, {400, 300, {0, 0, 400, 300}},
    };
    for (const auto& c : cases) {
        const Rect r = FitRect(800, 600, c.w, c.h);
        EXPECT_EQ(r.left, c.want.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.want.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.want.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.w << "x" << c.h;
    }
}

// A source picture whose every pixel is its own column and row.
std::vector<std::uint16_t> Numbered(std::int32_t w, std::int32_t h) {
    std::vector<std::uint16_t> p(static_cast<std::size_t>(w * h));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // The shift by 3 moves the number into the top five bits of an 8-bit channel, the ones
            // RGB565 keeps: column 3 becomes red 24, which packs back to 3.
            p[static_cast<std::size_t>(y * w + x)] =
                PackRgb565(static_cast<std::uint32_t>(x) << 3, 0, static_cast<std::uint32_t>(y) << 3);
        }
    }
    return p;
}

TEST_P(FrameRows, ScalingRepeatsEachPixelNearestToTheTargetPixelCentre) {
    // 12 x 3 into 24 x 6 at (1, 1) of a 26 x 8 target: every pixel twice across and down.
    const auto source = Numbered(12, 3);
    std::vector<std::uint32_t> target(26 * 8, 0xDEADBEEFu);
    FrameScaler scaler;
    // The place leaves a border one pixel wide, which must keep its fill. In Draw the source pitch
    // counts pixels, 12, but the target pitch counts bytes, 26 * 4.
    scaler.Configure(12, 3, Rect{1, 1, 25, 7}, TargetLayout::Xrgb8888);
    scaler.Draw(source.data(), 12, target.data(), 26 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 26; ++x) {
            const std::uint32_t got = target[static_cast<std::size_t>(y * 26 + x)];
            if (x < 1 || x >= 25 || y < 1 || y >= 7) {
                ASSERT_EQ(got, 0xDEADBEEFu) << "outside the place " << x << "," << y;
            } else {
                // The division comes before the multiplication on purpose, to round down to a
                // whole source row. Target (4, 3) gives row 1 and column 1, source index 13.
                const std::uint16_t want = source[static_cast<std::size_t>((y - 1) / 2 * 12 + (x - 1) / 2)];
                ASSERT_EQ(got, 0xFF000000u | Rgb565ToXrgb(want)) << x << "," << y;
            }
        }
    }

    // 5 across into 15: three times each, nothing mixed.
    const auto row = Numbered(5, 1);
    std::vector<std::uint32_t> wide(15 * 3, 0);
    // The same scaler is configured again, so nothing of the first, larger setup may survive into
    // this drawing.
    scaler.Configure(5, 1, Rect{0, 0, 15, 3}, TargetLayout::Xrgb8888);
    scaler.Draw(row.data(), 5, wide.data(), 15 * 4);
    for (int x = 0; x < 15; ++x) {
        EXPECT_EQ(wide[static_cast<std::size_t>(x)], 0xFF000000u | Rgb565ToXrgb(row[x / 3])) << x;
    }
}

// Scales between whole numbers that a desktop meets: 1.8 (a 1920 x 1080
// screen), 1.4, 2.5 and 3.6.
struct Scale {
    std::int32_t width = 0, height = 0, placeWidth = 0, placeHeight = 0;
};
// Both directions have the same ratio, such as 72 / 40 and 54 / 30, and all the places are whole
// pixels.
constexpr Scale kScales[] = {{40, 30, 72, 54}, {40, 30, 56, 42}, {40, 30, 100, 75}, {20, 15, 72, 54}};

// Draws the frame over a whole target of its own, starting at 0, so that index y * placeWidth + x
// addresses a pixel directly.
std::vector<std::uint32_t> Scaled(const std::vector<std::uint16_t>& source, const Scale& s) {
    std::vector<std::uint32_t> target(static_cast<std::size_t>(s.placeWidth * s.placeHeight), 0);
    FrameScaler scaler;
    scaler.Configure(s.width, s.height, Rect{0, 0, s.placeWidth, s.placeHeight}, TargetLayout::Xrgb8888);
    scaler.Draw(source.data(), s.width, target.data(), s.placeWidth * 4);
    return target;
}

// Reads the green channel as brightness from 0 to 1. That suffices because the tests using it draw
// in black and white, where the three channels agree.
double Lit(std::uint32_t pixel) {
    return static_cast<double>((pixel >> 8) & 0xFF) / 255.0;
}

TEST_P(FrameRows, EverySourceColumnAndRowCoversTheSameWidthOfTheScreen) {
    // The light of one white source column, summed along a target row, is
    // the width it covers; nearest pixels make some columns one target pixel
    // wide and others two (0.5 to 0.8 from the mean at these scales).
    for (const Scale& s : kScales) {
        SCOPED_TRACE(testing::Message() << s.width << " into " << s.placeWidth);
        const double across = static_cast<double>(s.placeWidth) / s.width;
        for (std::int32_t column = 0; column < s.width; ++column) {
            std::vector<std::uint16_t> source(static_cast<std::size_t>(s.width * s.height), 0);
            for (std::int32_t y = 0; y < s.height; ++y) {
                source[static_cast<std::size_t>(y * s.width + column)] = 0xFFFF;
            }
            const auto target = Scaled(source, s);
            double covered = 0;
            for (std::int32_t x = 0; x < s.placeWidth; ++x) {
                // Measured along the middle row. The source column is white from top to bottom, so
                // scaling down the picture has no influence here. At a scale of 1.8 the sum should
                // be 1.8, for example one full pixel and 0.8 of another.
                covered += Lit(target[static_cast<std::size_t>(s.placeHeight / 2 * s.placeWidth + x)]);
            }
            EXPECT_NEAR(covered, across, 0.2) << "column " << column;
        }
        const double down = static_cast<double>(s.placeHeight) / s.height;
        for (std::int32_t r = 0; r < s.height; ++r) {
            std::vector<std::uint16_t> source(static_cast<std::size_t>(s.width * s.height), 0);
            // The same measurement turned round: one white row, summed down the middle target
            // column.
            std::fill_n(source.begin() + r * s.width, s.width, 0xFFFF);
            const auto target = Scaled(source, s);
            double covered = 0;
            for (std::int32_t y = 0; y < s.placeHeight; ++y) {
                covered += Lit(target[static_cast<std::size_t>(y * s.placeWidth + s.placeWidth / 2)]);
            }
            EXPECT_NEAR(covered, down, 0.2) << "row " << r;
        }
    }
}

TEST(FrameScaler, AnEdgeStaysSharp) {
    // Black on the left, white on the right: the edge is mixed over at most
    // two target pixels, where smooth scaling from the frame itself would
    // blur it over as many as the scale is wide.
    for (const Scale& s : kScales) {
        SCOPED_TRACE(testing::Message() << s.width << " into " << s.placeWidth);
        std::vector<std::uint16_t> source(static_cast<std::size_t>(s.width * s.height), 0);
        for (std::int32_t y = 0; y < s.height; ++y) {
            // White begins one column right of the middle. The middle would be mapped to a whole
            // target pixel, 20 * 1.8 = 36, and need no mixing; column 21 lands at 37.8, inside a
            // pixel, and so really tests the edge.
            std::fill_n(source.begin() + y * s.width + s.width / 2 + 1, s.width / 2 - 1, 0xFFFF);
        }
        const auto target = Scaled(source, s);
        for (std::int32_t y = 0; y < s.placeHeight; ++y) {
            const auto row = target.begin() + y * s.placeWidth;
            const auto mixed = std::count_if(row, row + s.placeWidth, [](std::uint32_t p) {
                return p != 0xFF000000u && p != 0xFFFFFFFFu;
            });
            ASSERT_LE(mixed, 2) << "row " << y;
        }
    }
}

TEST(FrameScaler, DrawingTheChangedRowsGivesTheWholeFrameDrawnAgain) {
    for (const Scale& s : kScales) {
        for (const TargetLayout layout : {TargetLayout::Xrgb8888, TargetLayout::Rgb565}) {
            // The first row, one inside and the last: at the ends a neighbour to mix with is
            // missing, which is where a wrong range would show.
            for (const std::int32_t changed : {0, 7, s.height - 1}) {
                SCOPED_TRACE(testing::Message() << s.width << " into " << s.placeWidth << ", row " << changed
                                                << (layout == TargetLayout::Rgb565 ? ", 16-bit" : ""));
                const int bytes = BytesPerPixel(layout);
                const auto before = Numbered(s.width, s.height);
                auto after = before;
                std::fill_n(after.begin() + changed * s.width, s.width, 0xFFFF);
                FrameScaler scaler;
                scaler.Configure(s.width, s.height, Rect{0, 0, s.placeWidth, s.placeHeight}, layout);
                // Plain bytes serve both layouts, 4 or 2 per pixel, and let the results be
                // compared exactly.
                std::vector<std::uint8_t> updated(
                    static_cast<std::size_t>(s.placeWidth * s.placeHeight * bytes));
                std::vector<std::uint8_t> whole = updated;
                scaler.Draw(before.data(), s.width, updated.data(), s.placeWidth * bytes);
                const auto untouched = updated;
                // Draws over the old picture. Target pixels can mix two source rows, so the drawn
                // range must include those on both sides that show a part of the changed row, or
                // the buffers would differ.
                const Rect drawn = scaler.DrawRows(after.data(), s.width, changed, changed + 1,
                                                   updated.data(), s.placeWidth * bytes);
                scaler.Draw(after.data(), s.width, whole.data(), s.placeWidth * bytes);
                EXPECT_EQ(updated, whole);
                // RowsShowing must predict the same rows that DrawRows reports.
                const Rect showing = scaler.RowsShowing(changed, changed + 1);
                EXPECT_EQ(drawn.top, showing.top);
                EXPECT_EQ(drawn.bottom, showing.bottom);
                const std::size_t rowBytes = static_cast<std::size_t>(s.placeWidth * bytes);
                for (std::int32_t y = 0; y < s.placeHeight; ++y) {
                    // Each target row that changed has to be within the reported rectangle. The
                    // reverse isn't required: a row may be drawn and come out as it was.
                    const bool differs =
                        !std::equal(untouched.begin() + y * rowBytes, untouched.begin() + (y + 1) * rowBytes,
                                    whole.begin() + y * rowBytes);
                    if (differs) {
                        EXPECT_TRUE(y >= drawn.top && y < drawn.bottom) << "row " << y << " was not drawn";
                    }
                }
            }
        }
    }
}

TEST(FrameScaler, DrawsSixteenBitTargetsAsTheyAre) {
    const auto source = Numbered(4, 2);
    std::vector<std::uint16_t> same(4 * 2, 0);
    FrameScaler scaler;
    scaler.Configure(4, 2, Rect{0, 0, 4, 2}, TargetLayout::Rgb565);
    scaler.Draw(source.data(), 4, same.data(), 4 * 2);
    // At scale 1 the pixels must pass through bit for bit, without a trip through 32-bit colour
    // that could round them.
    EXPECT_EQ(same, source);
    std::vector<std::uint16_t> doubled(8 * 4, 0);
    scaler.Configure(4, 2, Rect{0, 0, 8, 4}, TargetLayout::Rgb565);
    scaler.Draw(source.data(), 4, doubled.data(), 8 * 2);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(doubled[static_cast<std::size_t>(y * 8 + x)],
                      source[static_cast<std::size_t>(y / 2 * 4 + x / 2)])
                << x << "," << y;
        }
    }
}

} // namespace

namespace {

using Bands = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Passes a 4 x 64 frame without a serial number and keeps just the rows of each band. The call
// also makes this frame the one that the next call is compared with.
Bands Changed(FrameChanges& changes, const std::vector<std::uint16_t>& frame) {
    Bands out;
    for (const auto& b : changes.Update(frame.data(), 4, 64, 4)) {
        out.emplace_back(b.top, b.bottom);
    }
    return out;
}

TEST(FrameChanges, FindsTheRowsThatDifferFromTheFrameBefore) {
    FrameChanges changes;
    std::vector<std::uint16_t> frame(4 * 64, 0x1234);
    EXPECT_EQ(Changed(changes, frame), (Bands{{0, 64}})) << "the first frame is new everywhere";
    EXPECT_EQ(Changed(changes, frame), Bands{}) << "the same frame again";
    // Row 4 between these two is unchanged, yet the answer is one band from 3 to 6. Rows 3, 40 and
    // 63 further down are too far apart to join.
    frame[3 * 4 + 1] = 1;
    frame[5 * 4 + 3] = 2;
    EXPECT_EQ(Changed(changes, frame), (Bands{{3, 6}})) << "rows close together make one band";
    frame[3 * 4 + 1] = 3;
    frame[40 * 4] = 4;
    frame[63 * 4 + 2] = 5;
    EXPECT_EQ(Changed(changes, frame), (Bands{{3, 4}, {40, 41}, {63, 64}}));
    EXPECT_EQ(Changed(changes, frame), Bands{});
    // After this there is no earlier frame to compare with, so even an identical one is new
    // everywhere.
    changes.Forget();
    EXPECT_EQ(Changed(changes, frame), (Bands{{0, 64}}));
}

TEST(FrameChanges, ComparesOnlyTheRowsAPresentSaysMayDifferWhenItFollowsTheFrameBefore) {
    std::vector<std::uint16_t> frame(4 * 64, 0x1234);
    std::vector<std::uint8_t> mayDiffer(64, 0);
    mayDiffer[10] = 1;
    // The row marks are a hint relative to the frame with the previous serial, so they count only
    // if that is the frame remembered.
    auto present = [&](FrameChanges& changes, std::uint64_t serial, const std::uint8_t* rows) {
        Bands out;
        for (const auto& b : changes.Update(Frame{frame.data(), 4, 64, 4, serial, rows})) {
            out.emplace_back(b.top, b.bottom);
        }
        return out;
    };
    FrameChanges changes;
    EXPECT_EQ(present(changes, 7, mayDiffer.data()), (Bands{{0, 64}})) << "the first frame is new everywhere";
    frame[10 * 4] = 1;
    frame[30 * 4] = 2; // a row said to be the same is taken at its word
    EXPECT_EQ(present(changes, 8, mayDiffer.data()), (Bands{{10, 11}}));
    frame[10 * 4] = 3;
    // Serial 9 never arrived, so the marks say nothing about what happened since 8. All rows are
    // compared, and the change in row 30, passed over before, comes to light.
    EXPECT_EQ(present(changes, 10, mayDiffer.data()), (Bands{{10, 11}, {30, 31}}))
        << "a present missed between";
    frame[40 * 4] = 4;
    EXPECT_EQ(present(changes, 11, nullptr), (Bands{{40, 41}})) << "no word on the rows";
    frame[50 * 4] = 5;
    changes.Forget();
    EXPECT_EQ(present(changes, 12, mayDiffer.data()), (Bands{{0, 64}})) << "a frame forgotten";
    frame[20 * 4] = 6;
    EXPECT_EQ(Changed(changes, frame), (Bands{{20, 21}}));
    frame[20 * 4] = 7;
    // 13 does follow 12, but a frame without a number was taken in between. The marks name row 10
    // alone, and row 20 is still found because they no longer apply.
    EXPECT_EQ(present(changes, 13, mayDiffer.data()), (Bands{{20, 21}})) << "after a frame without a number";
}

TEST(FrameChanges, SaysInWhichColumnsEachBandChanged) {
    // 70 columns: two whole steps of the comparison and a part of one.
    constexpr std::int32_t kWidth = 70;
    struct Change {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    struct Case {
        const char* what = "";
        std::vector<Change> changes;
        std::vector<FrameChanges::Band> bands;
    };
    // The expected bands read top, bottom, left, right. A band's columns span all its rows:
    // changes at columns 10, 40 and 5 in rows 20 to 23 give 5 to 41.
    const std::vector<Case> cases = {
        {"the first column", {{0, 2}}, {{2, 3, 0, 1}}},
        {"the last column", {{69, 2}}, {{2, 3, 69, 70}}},
        {"either side of a step's edge", {{31, 5}, {32, 5}}, {{5, 6, 31, 33}}},
        {"both ends of a row", {{0, 7}, {69, 7}}, {{7, 8, 0, 70}}},
        {"rows of one band, each its columns", {{10, 20}, {40, 22}, {5, 23}}, {{20, 24, 5, 41}}},
        {"bands apart keep their own", {{3, 1}, {60, 40}}, {{1, 2, 3, 4}, {40, 41, 60, 61}}},
        {"in the middle of a step", {{45, 63}}, {{63, 64, 45, 46}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> frame(kWidth * 64, 0x1234);
        FrameChanges changes;
        changes.Update(frame.data(), kWidth, 64, kWidth);
        for (const Change& at : c.changes) {
            // Flips one bit in each channel, so the pixel differs from before whatever its value.
            frame[static_cast<std::size_t>(at.y * kWidth + at.x)] ^= 0x0421;
        }
        const auto bands = changes.Update(frame.data(), kWidth, 64, kWidth);
        ASSERT_EQ(bands.size(), c.bands.size()) << c.what;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].top, c.bands[i].top) << c.what;
            EXPECT_EQ(bands[i].bottom, c.bands[i].bottom) << c.what;
            EXPECT_EQ(bands[i].left, c.bands[i].left) << c.what;
            EXPECT_EQ(bands[i].right, c.bands[i].right) << c.what;
        }
        // Shows that the changed pixels were also stored, not just reported.
        EXPECT_TRUE(changes.Update(frame.data(), kWidth, 64, kWidth).empty()) << c.what << ", the same again";
    }
}

TEST(FrameChanges, RemembersEveryChangedPixelOfARow) {
    constexpr std::int32_t kWidth = 70;
    std::vector<std::uint16_t> frame(kWidth * 8, 0);
    FrameChanges changes;
    changes.Update(frame.data(), kWidth, 8, kWidth);
    frame[3 * kWidth + 5] = 1;
    frame[3 * kWidth + 60] = 2;
    changes.Update(frame.data(), kWidth, 8, kWidth);
    // If the update before had stored just the first difference of the row, the remembered pixel
    // would still be 0 and this change would go unseen.
    frame[3 * kWidth + 60] = 0; // back as it was two frames before
    const auto bands = changes.Update(frame.data(), kWidth, 8, kWidth);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].left, 60);
    EXPECT_EQ(bands[0].right, 61);
}

TEST(FrameScaler, DrawsOnlyTheRowsAskedForAndSaysWhere) {
    // 4 x 4 doubled into 8 x 8 at row 2 of a 8 x 12 target.
    const auto source = Numbered(4, 4);
    std::vector<std::uint32_t> target(8 * 12, 0);
    FrameScaler scaler;
    scaler.Configure(4, 4, Rect{0, 2, 8, 10}, TargetLayout::Xrgb8888);
    // Source rows 1 and 2 cover two target rows each, shifted by the place's top: 2 + 1 * 2 = 4 up
    // to 2 + 3 * 2 = 8.
    const Rect drawn = scaler.DrawRows(source.data(), 4, 1, 3, target.data(), 8 * 4);
    EXPECT_EQ(drawn.top, 4);
    EXPECT_EQ(drawn.bottom, 8);
    EXPECT_EQ(drawn.left, 0);
    EXPECT_EQ(drawn.right, 8);
    for (int y = 0; y < 12; ++y) {
        const bool inside = y >= 4 && y < 8;
        const std::uint32_t want =
            inside ? 0xFF000000u | Rgb565ToXrgb(source[static_cast<std::size_t>((y - 2) / 2 * 4)]) : 0;
        EXPECT_EQ(target[static_cast<std::size_t>(y * 8)], want) << y;
    }
    // The same rows into memory that starts at target row 4.
    std::vector<std::uint32_t> part(8 * 4, 0);
    // The last argument says which target row the memory begins with. Without it the drawing would
    // start four rows in, past the end of this four-row buffer.
    scaler.DrawRows(source.data(), 4, 1, 3, part.data(), 8 * 4, 4);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), target.begin() + 4 * 8));
}

} // namespace
