/*
 * Checks the game's bitmaps as files and as pictures. The parameterised tests run over `kBitmaps`
 * and cover file layout, use of the transparent key, colours that survive the 16-bit display, and
 * frames that are not blank. The others look at single pictures: dithering, strip margins, edges,
 * digits and the bomb's contrast with the sky. Paths are relative, so the tests must run in the
 * folder that holds DATA/. Most tests assert the size of a bitmap before they index its pixels,
 * because Pixel checks no bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <string>

#include "asset_files.h"
#include "platform/pixels/bmp_decoder.h"
#include "platform/pixels/pixel_format.h"

namespace {

// Opaque pictures must hold no key pixel at all; Keyed ones must hold at least one.
enum class Cover { Opaque, Keyed };

// Frames lie side by side in one row, so the file is frameWidth * frames wide: Plane2.bmp, with 20
// frames of 80, is 1600 x 25.
struct BitmapCase {
    const char* path;
    int frameWidth;
    int height;
    int frames;
    Cover cover;
};

const BitmapCase kBitmaps[] = {
    {"DATA/LEVEL1/FonGame1.bmp", 800, 600, 1, Cover::Opaque},
    {"DATA/BASIC/ground.bmp", 800, 20, 1, Cover::Opaque},
    {"DATA/BASIC/Plane2.bmp", 80, 25, 20, Cover::Keyed},
    {"DATA/BASIC/bomba.bmp", 30, 30, 1, Cover::Keyed},
    {"DATA/BASIC/brick.bmp", 40, 40, 1, Cover::Opaque},
    {"DATA/BASIC/brick2.bmp", 40, 40, 1, Cover::Opaque},
    {"DATA/BASIC/brick3.bmp", 40, 40, 1, Cover::Opaque},
    {"DATA/BASIC/brick4.bmp", 40, 40, 1, Cover::Keyed},
    {"DATA/BASIC/brick5.bmp", 40, 40, 1, Cover::Opaque},
    {"DATA/BASIC/brick6.bmp", 40, 40, 1, Cover::Opaque},
    {"DATA/BASIC/brick7.bmp", 40, 40, 1, Cover::Keyed},
    {"DATA/BASIC/explode.bmp", 100, 100, 24, Cover::Keyed},
    {"DATA/BASIC/break.bmp", 100, 100, 15, Cover::Keyed},
    {"DATA/BASIC/GameOver.bmp", 300, 50, 1, Cover::Keyed},
    {"DATA/BASIC/EarthPlane.bmp", 80, 40, 1, Cover::Keyed},
    {"DATA/BASIC/Level.bmp", 92, 25, 1, Cover::Keyed},
    {"DATA/BASIC/Number.bmp", 18, 25, 10, Cover::Keyed},
    {"DATA/BASIC/Title.bmp", 800, 600, 1, Cover::Opaque},
    {"DATA/BASIC/Options.bmp", 800, 600, 1, Cover::Opaque},
    {"DATA/BASIC/Credits.bmp", 800, 600, 1, Cover::Opaque},
    {"DATA/BASIC/Bomb.bmp", 40, 20, 10, Cover::Keyed},
    {"DATA/BASIC/Sound.bmp", 142, 26, 1, Cover::Keyed},
    {"DATA/BASIC/Music.bmp", 130, 26, 1, Cover::Keyed},
    {"DATA/BASIC/on.bmp", 55, 26, 1, Cover::Keyed},
    {"DATA/BASIC/off.bmp", 76, 26, 1, Cover::Keyed},
};

// GoogleTest finds this overload by its name and prints the path, not the raw bytes of the struct,
// when a case fails.
void PrintTo(const BitmapCase& c, std::ostream* os) {
    *os << c.path;
}

// Magenta as 0xRRGGBB. Pixels of this colour count as transparent throughout the tests.
constexpr std::uint32_t kKey = 0xff00ff;

bool IsKey(std::uint32_t p) {
    return p == kKey;
}

// Colours that the 16-bit display would turn into the key's own value.
bool LooksLikeKey(std::uint32_t p) {
    // The limits follow from 5 bits for red and blue and 6 for green: 248 >> 3 is 31, the highest
    // level, and 3 >> 2 is 0. So 0xF803F8 would land on the same 16-bit value as the key and
    // vanish on screen.
    const std::uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
    return r >= 248 && g <= 3 && b >= 248;
}

platform::DecodedBitmap Load(const char* path) {
    auto bitmap = platform::LoadBmpFile(path);
    EXPECT_TRUE(bitmap.has_value()) << path;
    // A failed load is recorded as a failure but still returns a default bitmap, so callers can go
    // on to their own size checks.
    return bitmap.value_or(platform::DecodedBitmap{});
}

std::uint32_t Pixel(const platform::DecodedBitmap& b, int x, int y) {
    return b.pixels[static_cast<std::size_t>(y) * b.width + x];
}

// Counts the pixels of one frame that are not the key. The caller must know that the bitmap is
// wide enough for the frame.
int OpaqueInFrame(const platform::DecodedBitmap& b, int frameWidth, int frame) {
    int n = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = frame * frameWidth; x < (frame + 1) * frameWidth; ++x)
            n += !IsKey(Pixel(b, x, y));
    return n;
}

class Bitmap : public testing::TestWithParam<BitmapCase> {};

TEST_P(Bitmap, IsAnUncompressedBottomUp24BitFileOfTheTableSize) {
    const BitmapCase& c = GetParam();
    const auto bytes = ReadBytes(c.path);
    // Stops the test on a file shorter than its two headers (14 + 40 bytes), since the reads of
    // bytes[0] and bytes[1] are unchecked.
    ASSERT_GE(bytes.size(), 54u) << c.path;
    const std::uint32_t width = c.frameWidth * c.frames;
    // Rows are padded to a multiple of 4 bytes. Sound.bmp is 142 wide: 426 bytes of pixels become
    // 428, and the whole file must be 54 + 428 * 26 = 11182 bytes.
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Le32(bytes, 2), bytes.size());
    EXPECT_EQ(Le32(bytes, 10), 54u);
    EXPECT_EQ(Le32(bytes, 14), 40u);
    EXPECT_EQ(Le32(bytes, 18), width);
    EXPECT_EQ(Le32(bytes, 22), static_cast<std::uint32_t>(c.height)); // positive: bottom-up
    EXPECT_EQ(Le16(bytes, 26), 1u);
    EXPECT_EQ(Le16(bytes, 28), 24u);
    EXPECT_EQ(Le32(bytes, 30), 0u);
    EXPECT_EQ(bytes.size(), 54 + stride * c.height);
}

TEST_P(Bitmap, UsesTheKeyOnlyWhereTransparentAndNoColourNearIt) {
    const BitmapCase& c = GetParam();
    const auto b = Load(c.path);
    ASSERT_EQ(b.width, c.frameWidth * c.frames);
    ASSERT_EQ(b.height, c.height);
    int keyed = 0, nearKey = 0;
    for (std::uint32_t p : b.pixels) {
        keyed += IsKey(p);
        // Counts colours that are not the key but would become it at 16 bits, which would punch
        // holes into the picture.
        nearKey += LooksLikeKey(p) && !IsKey(p);
    }
    EXPECT_EQ(nearKey, 0) << c.path;
    if (c.cover == Cover::Opaque)
        EXPECT_EQ(keyed, 0) << c.path;
    else
        EXPECT_GT(keyed, 0) << c.path;
}

TEST_P(Bitmap, ShowsOnTheSixteenBitScreenExactlyAsStored) {
    const BitmapCase& c = GetParam();
    const auto b = Load(c.path);
    int changed = 0;
    // Converts each colour to 565 and back. One that lies between two 16-bit colours returns
    // changed and is counted, so the artwork has to use values that the screen can show.
    for (std::uint32_t p : b.pixels)
        changed += platform::Rgb565ToXrgb(platform::XrgbToRgb565(p)) != p;
    EXPECT_EQ(changed, 0) << c.path;
}

TEST_P(Bitmap, EveryFrameShowsSomething) {
    const BitmapCase& c = GetParam();
    const auto b = Load(c.path);
    // OpaqueInFrame below indexes by frame, so a strip of the wrong width has to end the test
    // here.
    ASSERT_EQ(b.width, c.frameWidth * c.frames);
    // the explosion may fade out completely on its last frame
    const int mustShow = std::string(c.path) == "DATA/BASIC/explode.bmp" ? c.frames - 1 : c.frames;
    for (int f = 0; f < mustShow; ++f)
        EXPECT_GT(OpaqueInFrame(b, c.frameWidth, f), 0) << c.path << " frame " << f;
}

// The file's stem becomes the name of the test. GoogleTest wants these names unique and made of
// letters, digits and underscores, so a new entry must not share its stem with another, even from
// a different folder.
INSTANTIATE_TEST_SUITE_P(Assets, Bitmap, testing::ValuesIn(kBitmaps), [](const auto& info) {
    std::string name = std::filesystem::path(info.param.path).stem().string();
    return name;
});

// Along a row of a vertical sky gradient a banded picture repeats one colour;
// a dithered one mixes the two screen colours around the true one.
TEST(Skies, AreDitheredRatherThanBanded) {
    for (const char* path : {"DATA/LEVEL1/FonGame1.bmp", "DATA/BASIC/Title.bmp", "DATA/BASIC/Options.bmp",
                             "DATA/BASIC/Credits.bmp"}) {
        const auto b = Load(path);
        ASSERT_EQ(b.width, 800) << path;
        int pairs = 0, differ = 0;
        // Compares neighbours in the top 40 rows over the first 560 columns: 40 * 559 = 22360
        // pairs, of which more than 4472 must differ. A purely vertical gradient without dithering
        // would give none.
        for (int y = 0; y < 40; ++y)
            for (int x = 1; x < 560; ++x) {
                ++pairs;
                differ += Pixel(b, x, y) != Pixel(b, x - 1, y);
            }
        EXPECT_GT(differ, pairs / 5) << path;
    }
}

TEST(PlaneFrames, DifferOnlyAtThePropellerAndAllTurn) {
    const auto b = Load("DATA/BASIC/Plane2.bmp");
    ASSERT_EQ(b.width, 1600);
    std::set<std::vector<std::uint32_t>> propellers;
    // Columns 0 to 69 of every later frame must equal those of frame 0, so the body cannot flicker
    // while the animation runs.
    for (int f = 1; f < 20; ++f)
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 70; ++x)
                ASSERT_EQ(Pixel(b, f * 80 + x, y), Pixel(b, x, y))
                    << "frame " << f << " at " << x << "," << y;
    // Collects the last 10 columns of each frame. The set drops repeats, so its size is the number
    // of different propeller pictures; at least 10 of the 20 must differ.
    for (int f = 0; f < 20; ++f) {
        std::vector<std::uint32_t> area;
        for (int y = 0; y < 25; ++y)
            for (int x = 70; x < 80; ++x)
                area.push_back(Pixel(b, f * 80 + x, y));
        propellers.insert(area);
    }
    EXPECT_GE(propellers.size(), 10u);
}

// Content cut by the edge of its cell shows on screen as a hard straight line.
struct StripCase {
    const char* path;
    int frameWidth, frameHeight, frames;
    int topRows;    // rows at the top that stay empty
    int sideMargin; // columns at both sides and rows at the bottom that stay empty
};

// Explosions keep 2 pixels clear on all four sides. The plane has a side margin of 0, which turns
// the side and bottom checks off and leaves just its 4 empty top rows.
const StripCase kStrips[] = {
    {"DATA/BASIC/explode.bmp", 100, 100, 24, 2, 2},
    {"DATA/BASIC/break.bmp", 100, 100, 15, 2, 2},
    // each level starts the plane 4 px above the screen
    {"DATA/BASIC/Plane2.bmp", 80, 25, 20, 4, 0},
};

TEST(Strips, KeepEveryFrameClearOfItsCellsEdges) {
    for (const StripCase& c : kStrips) {
        const auto b = Load(c.path);
        ASSERT_EQ(b.width, c.frameWidth * c.frames) << c.path;
        for (int f = 0; f < c.frames; ++f) {
            int cut = 0;
            for (int y = 0; y < c.frameHeight; ++y)
                for (int x = 0; x < c.frameWidth; ++x) {
                    // Coordinates are those of the cell, not the strip, so each frame is held to
                    // its own borders. With a margin of 2 in a 100-pixel cell, rows and columns 0,
                    // 1, 98 and 99 must be key.
                    const bool edge = y < c.topRows || y >= c.frameHeight - c.sideMargin ||
                                      x < c.sideMargin || x >= c.frameWidth - c.sideMargin;
                    cut += edge && !IsKey(Pixel(b, f * c.frameWidth + x, y));
                }
            EXPECT_EQ(cut, 0) << c.path << " frame " << f;
        }
    }
}

// The explosion meets the sky with light colours, never with a dark rim.
TEST(Explosion, IsLightWhereverItMeetsTheKey) {
    const auto b = Load("DATA/BASIC/explode.bmp");
    ASSERT_EQ(b.width, 2400);
    for (int f = 0; f < 24; ++f) {
        int dark = 0, edges = 0;
        // Leaves out the outermost ring of each cell, so the four neighbours read below always
        // belong to the same frame.
        for (int y = 1; y < 99; ++y)
            for (int x = f * 100 + 1; x < f * 100 + 99; ++x) {
                const std::uint32_t p = Pixel(b, x, y);
                // Skips transparent pixels and those with no transparent neighbour above, below,
                // left or right; what remains is the visible rim.
                if (IsKey(p) || !(IsKey(Pixel(b, x - 1, y)) || IsKey(Pixel(b, x + 1, y)) ||
                                  IsKey(Pixel(b, x, y - 1)) || IsKey(Pixel(b, x, y + 1))))
                    continue;
                ++edges;
                // Weighted brightness on a scale of 0 to 255, with green counting most. A grey of
                // 0x505050 gives about 80 and would fail as dark.
                const double luma = 0.299 * (p >> 16 & 0xff) + 0.587 * (p >> 8 & 0xff) + 0.114 * (p & 0xff);
                dark += luma < 100;
            }
        EXPECT_EQ(dark, 0) << "frame " << f << " of " << edges << " edge pixels";
    }
}

TEST(LandedPlane, StandsOnTheLowerEdge) {
    const auto b = Load("DATA/BASIC/EarthPlane.bmp");
    int bottom = 0;
    // Row 39 is the lowest of the 40. At least four opaque pixels must lie on it, or the landed
    // plane would seem to float above the ground.
    for (int x = 0; x < 80; ++x)
        bottom += !IsKey(Pixel(b, x, 39));
    EXPECT_GT(bottom, 3);
}

TEST(Explosion, FadesToNearlyNothing) {
    const auto b = Load("DATA/BASIC/explode.bmp");
    // The last frame may keep fewer than 333 of its 10000 pixels, while frame 8 must show more
    // than 2000. The second check keeps a strip that is faint all the way through from passing.
    EXPECT_LT(OpaqueInFrame(b, 100, 23), 100 * 100 / 30);
    EXPECT_GT(OpaqueInFrame(b, 100, 8), 100 * 100 / 5);
}

TEST(Roofs, MeetTheFloorBelowAcrossTheWholeWidth) {
    for (const char* roof : {"DATA/BASIC/brick4.bmp", "DATA/BASIC/brick7.bmp"}) {
        const auto b = Load(roof);
        // Each pixel of the bottom row must be opaque, since a gap would let the sky through
        // between the roof and the floor under it.
        for (int x = 0; x < 40; ++x)
            EXPECT_FALSE(IsKey(Pixel(b, x, 39))) << roof << " column " << x;
        EXPECT_TRUE(IsKey(Pixel(b, 0, 0))) << roof << ": sky shows above the roof";
    }
}

TEST(Digits, AreTenDifferentPictures) {
    const auto b = Load("DATA/BASIC/Number.bmp");
    // Holds each digit as its full list of pixels; two equal pictures would collapse into one
    // entry and leave fewer than 10.
    std::set<std::vector<std::uint32_t>> digits;
    for (int f = 0; f < 10; ++f) {
        std::vector<std::uint32_t> d;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 18; ++x)
                d.push_back(Pixel(b, f * 18 + x, y));
        digits.insert(d);
    }
    EXPECT_EQ(digits.size(), 10u);
}

TEST(Captions, KeepClearOfTheirEdges) {
    // lettering cut by the edge of its bitmap would show as a hard line on screen
    for (const char* path : {"DATA/BASIC/GameOver.bmp", "DATA/BASIC/Level.bmp", "DATA/BASIC/Sound.bmp",
                             "DATA/BASIC/Music.bmp", "DATA/BASIC/on.bmp", "DATA/BASIC/off.bmp"}) {
        const auto b = Load(path);
        // The top and bottom rows must be key along the whole width; the loop after this one does
        // the same for the left and right columns.
        for (int x = 0; x < b.width; ++x) {
            EXPECT_TRUE(IsKey(Pixel(b, x, 0))) << path;
            EXPECT_TRUE(IsKey(Pixel(b, x, b.height - 1))) << path;
        }
        for (int y = 0; y < b.height; ++y) {
            EXPECT_TRUE(IsKey(Pixel(b, 0, y))) << path;
            EXPECT_TRUE(IsKey(Pixel(b, b.width - 1, y))) << path;
        }
    }
}

} // namespace

namespace {

// Relative luminance of an sRGB colour, and the contrast ratio of two, as
// legibility guides measure them.
double Luminance(std::uint32_t p) {
    // Turns an 8-bit sRGB value into linear light from 0 to 1: a straight line near black and a
    // power curve above it. Averages of luminance are meaningful only after this step.
    const auto channel = [](std::uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(p >> 16 & 0xff) + 0.7152 * channel(p >> 8 & 0xff) + 0.0722 * channel(p & 0xff);
}

double Contrast(double a, double b) {
    // Gives the same result whichever way round the two are passed. White on black is 1.05 / 0.05
    // = 21, the highest value; equal colours give 1. The added 0.05 also avoids a division by zero
    // for black.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Measures the bomb's outer layers once, then compares them with the sky at each place on a grid
// of falling positions. The weakest place decides the result.
TEST(FallingBomb, StandsOutFromTheSkyWhereverItFalls) {
    // The bomb's edge against the sky pixels just outside it, at every place
    // a bomb falls through the sky: centred in a column, from the plane's
    // highest row down to the ground. The edge is a pale rim with a dark
    // outline inside it: the rim shows on the dark sky, the outline where the
    // rim melts into a light one (the moon).
    const auto bomb = Load("DATA/BASIC/bomba.bmp");
    const auto sky = Load("DATA/LEVEL1/FonGame1.bmp");
    // Each opaque pixel's distance in steps from the nearest key pixel.
    std::vector<int> depth(static_cast<std::size_t>(bomb.width * bomb.height), 0);
    // Places outside the bitmap count as depth 0, like key pixels, so an opaque pixel on the
    // bitmap's border is still part of the rim.
    const auto at = [&](int x, int y) -> int {
        return x < 0 || y < 0 || x >= bomb.width || y >= bomb.height
                   ? 0
                   : depth[static_cast<std::size_t>(y * bomb.width + x)];
    };
    for (int y = 0; y < bomb.height; ++y)
        for (int x = 0; x < bomb.width; ++x)
            depth[static_cast<std::size_t>(y * bomb.width + x)] = IsKey(Pixel(bomb, x, y)) ? 0 : 1000;
    // Peels the shape from outside in. A pixel not yet reached (1000) takes the number of the
    // layer when a neighbour has the one before it, so a row that starts with key reads 0, 1, 2,
    // 3, 4. Updating in place does no harm, as values set in this pass never equal layer - 1.
    // Deeper pixels stay at 1000 and are left out of the averages.
    for (int layer = 1; layer <= 4; ++layer)
        for (int y = 0; y < bomb.height; ++y)
            for (int x = 0; x < bomb.width; ++x) {
                int& d = depth[static_cast<std::size_t>(y * bomb.width + x)];
                if (d > layer &&
                    std::min({at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)}) == layer - 1)
                    d = layer;
            }
    double tone[4] = {};
    int count[4] = {};
    for (int y = 0; y < bomb.height; ++y)
        for (int x = 0; x < bomb.width; ++x)
            if (at(x, y) >= 1 && at(x, y) <= 4) {
                tone[at(x, y) - 1] += Luminance(Pixel(bomb, x, y));
                ++count[at(x, y) - 1];
            }
    for (int i = 0; i < 4; ++i) {
        // Guards the division below and also demands that the bomb is at least four layers thick
        // somewhere.
        ASSERT_GT(count[i], 0);
        tone[i] /= count[i];
    }
    const double rim = tone[0];
    // The darkest of layers 2 to 4 is taken as the outline, so the artwork may place it at any of
    // these depths.
    const double outline = *std::min_element(tone + 1, tone + 4);
    // Starts above 21, the greatest contrast possible, so the first place measured replaces it.
    double leastRim = 100;
    double least = 100;
    for (int column = 0; column < 20; ++column) {
        // The bomb is 30 high and the ground 20, so the last top is 550: its lower edge then
        // reaches 580, where the ground begins on a 600-pixel screen.
        for (int top = 36; top + bomb.height <= 580; top += 2) {
            double around = 0;
            int n = 0;
            for (int y = 0; y < bomb.height; ++y)
                for (int x = 0; x < bomb.width; ++x)
                    if (at(x, y) == 0 &&
                        std::max({at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)}) > 0) {
                        // Columns are 40 wide and the bomb 30, hence the 5 pixels that centre it:
                        // in column 19 it covers x from 765 to 794. Only key pixels that touch an
                        // opaque one are sampled, which is the sky seen right beside the bomb.
                        around += Luminance(Pixel(sky, 40 * column + 5 + x, top + y));
                        ++n;
                    }
            const double behind = around / n;
            leastRim = std::min(leastRim, Contrast(rim, behind));
            // At each place the better of rim and outline counts. With a sky of 0.5, a rim of 0.6
            // reaches just 1.18, but an outline of 0.02 reaches about 7.9, so the place scores
            // 7.9.
            least = std::min(least, std::max(Contrast(rim, behind), Contrast(outline, behind)));
        }
    }
    std::cout << "the bomb against the sky: at least " << least << ":1 (its rim alone at least " << leastRim
              << ":1)\n";
    // Judges the combined figure alone; the rim's own minimum is printed for information and may
    // be lower.
    EXPECT_GE(least, 3.0);
}

} // namespace
