/*
 * Builds small .bmp files in memory and checks that the decoder returns the exact pixels of the
 * sound ones and the exact error of the broken ones. Fixture describes a picture and its Build
 * turns that into bytes; GoodCases pairs fixtures with expected top-down pixels, while BadCases
 * cuts, pokes or misdescribes files and names the error wanted. The fuzz test reuses the good
 * fixtures as seeds for random damage, and the file loading test writes the first of them to disk,
 * so the order of GoodCases matters. Expected colours are 0x00RRGGBB, whatever the depth or
 * channel order stored in the file.
 */
#include "platform/pixels/bmp_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::BmpError;
using platform::DecodeBmp;
using Bytes = std::vector<std::uint8_t>;

// These go unchanged into the compression field of the bitmap header. The values 4 and 5 have no
// name here because they occur just in the cases that must be refused.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Low byte first, as BMP files store their numbers. Higher bits are dropped, so a signed value
// cast to unsigned keeps its two's complement form: -3 becomes the bytes FD FF.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Writes a .bmp file the way a paint program lays it out: file header, bitmap header, masks,
// palette, then the pixel rows padded to four bytes (or a run-length stream as given).
struct Fixture {
    // Chooses the layout Build writes: 12 gives the short header with 16-bit sizes and three-byte
    // palette entries, 40 puts the masks behind the header, and a larger size puts them inside it.
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    // Positive means the rows are stored bottom first, negative means top first. Build doesn't
    // reorder anything, so a fixture must list its rows in the order that its sign promises.
    std::int32_t height = 1;
    std::uint32_t planes = 1;
    std::uint32_t bpp = 24;
    std::uint32_t compression = kRgb;
    // Written as given and never derived from the palette, so that a case can make the two
    // disagree. Zero stands for the full table of the depth, such as 256 entries at 8 bits.
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> palette{}; // 0x00RRGGBB
    std::vector<std::uint32_t> masks{};
    std::vector<Bytes> rows{}; // in file order, without padding
    Bytes rle{};
    // False leaves out the padding after the last row alone; the rows before it still need theirs,
    // or the next row would start at the wrong byte.
    bool padLastRow = true;
    std::optional<std::uint32_t> pixelOffset{};

    // The bitmap header, palette and pixels are put together before the file header, because that
    // one holds the total size and the pixel offset, known only once the other parts have their
    // length. Nothing is validated here: a contradictory fixture gives a contradictory file, which
    // is what the bad cases rely on.
    Bytes Build() const {
        Bytes header;
        Put32(header, headerSize);
        // The short header has no compression, colour count or masks, so those fields of the
        // fixture are ignored here. Its length is 4 + 4 * 2 = 12 bytes.
        if (headerSize == 12) {
            Put16(header, static_cast<std::uint32_t>(width));
            Put16(header, static_cast<std::uint32_t>(height));
            Put16(header, planes);
            Put16(header, bpp);
        } else {
            Put32(header, static_cast<std::uint32_t>(width));
            Put32(header, static_cast<std::uint32_t>(height));
            Put16(header, planes);
            Put16(header, bpp);
            Put32(header, compression);
            Put32(header, 0);    // image size
            Put32(header, 2835); // 72 dpi
            Put32(header, 2835);
            Put32(header, colorsUsed);
            Put32(header, 0);
            // A 40-byte header is already complete, and the masks follow it as extra bytes before
            // the palette. In a longer header they're fields starting at byte 40: size 52 has room
            // for three, since 40 + 4 * 3 is no longer below 52, and 56 or more for four. Masks
            // not given are written as zero.
            if (headerSize == 40)
                for (std::uint32_t m : masks)
                    Put32(header, m);
            else
                for (std::size_t i = 0; i < 4 && 40 + 4 * i < headerSize; ++i)
                    Put32(header, i < masks.size() ? masks[i] : 0);
            // Fills the rest of the long headers with zeros, so that the palette or pixels start
            // where the header size says. With 40 bytes the target includes the masks just
            // written, and nothing is added.
            while (header.size() < headerSize + (headerSize == 40 ? 4 * masks.size() : 0))
                header.push_back(0);
        }
        // Palette entries are stored blue, green, red. The fourth, unused byte exists in all but
        // the 12-byte form, so the table of the same 256 colours takes 768 bytes there and 1024
        // elsewhere.
        for (std::uint32_t c : palette) {
            header.push_back(static_cast<std::uint8_t>(c));
            header.push_back(static_cast<std::uint8_t>(c >> 8));
            header.push_back(static_cast<std::uint8_t>(c >> 16));
            if (headerSize != 12)
                header.push_back(0);
        }
        Bytes pixels = rle;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            pixels.insert(pixels.end(), rows[i].begin(), rows[i].end());
            // Testing the total length is enough to pad each row, because the rows start at length
            // zero and every earlier row ended on a multiple of four. A row of five 24-bit pixels
            // has 15 bytes and gets one more.
            if (padLastRow || i + 1 < rows.size())
                while (pixels.size() % 4 != 0)
                    pixels.push_back(0);
        }
        Bytes file{'B', 'M'};
        // The file header is 14 bytes: the two letters, the file size, a reserved field and the
        // pixel offset. A plain 40-byte header without palette therefore puts the pixels at 54.
        const std::uint32_t offset = 14 + static_cast<std::uint32_t>(header.size());
        Put32(file, offset + static_cast<std::uint32_t>(pixels.size()));
        Put32(file, 0);
        Put32(file, pixelOffset.value_or(offset));
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }
};

// Takes colours as 0xRRGGBB and stores them blue first, so 0x123456 becomes 56 34 12. Padding is
// left to Build.
Bytes Rgb24(std::initializer_list<std::uint32_t> colors) {
    Bytes row;
    for (std::uint32_t c : colors) {
        row.push_back(static_cast<std::uint8_t>(c));
        row.push_back(static_cast<std::uint8_t>(c >> 8));
        row.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    return row;
}

Bytes Words16(std::initializer_list<std::uint32_t> values) {
    Bytes row;
    for (std::uint32_t v : values)
        Put16(row, v);
    return row;
}

Bytes Words32(std::initializer_list<std::uint32_t> values) {
    Bytes row;
    for (std::uint32_t v : values)
        Put32(row, v);
    return row;
}

// All sixteen colours differ, so a swapped or shifted nibble always shows up as a wrong pixel.
const std::vector<std::uint32_t> kPalette16 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
                                               0x00FFFF, 0xFFFFFF, 0x800000, 0x008000, 0x000080, 0x808000,
                                               0x800080, 0x008080, 0x808080, 0x404040};

// Entry i is the grey with i in all three channels, which lets an expected pixel be read off its
// index: 200 gives 0xC8C8C8.
std::vector<std::uint32_t> Gray256() {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < 256; ++i)
        palette.push_back(i * 0x010101);
    return palette;
}

// The width and height here are what the decoder must report. They are positive even for top-down
// fixtures, whose own height is negative.
struct GoodCase {
    std::string name;
    Fixture fixture;
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint32_t> pixels; // top-down
};

// The 24-bit picture of width 5 covers both the four-pixel blocks and the leftover pixel.
const std::vector<std::uint32_t> kTrueColorPicture = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456,
                                                      0xFF00FF, 0x000000, 0x808080, 0xABCDEF, 0x010203};

// The first entry must remain one that decodes to kTrueColorPicture, because LoadsFromFile takes
// the front of this list and compares with that picture. Adding or moving cases also changes which
// seeds the fuzz test picks for its fixed random sequence.
std::vector<GoodCase> GoodCases() {
    std::vector<GoodCase> cases;
    const Bytes top24 = Rgb24({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456});
    const Bytes bottom24 = Rgb24({0xFF00FF, 0x000000, 0x808080, 0xABCDEF, 0x010203});

    {
        Fixture f{.width = 5, .height = 2, .rows = {bottom24, top24}};
        cases.push_back({"info24_bottom_up", f, 5, 2, kTrueColorPicture});
    }
    {
        Fixture f{.width = 5, .height = -2, .rows = {top24, bottom24}};
        cases.push_back({"info24_top_down", f, 5, 2, kTrueColorPicture});
    }
    {
        Fixture f{.headerSize = 12, .width = 5, .height = 2, .rows = {bottom24, top24}};
        cases.push_back({"core24", f, 5, 2, kTrueColorPicture});
    }
    {
        // The pixel data is 16 + 15 = 31 bytes. The decoder has to accept this, as the missing
        // byte carries no pixel; a length check of rows times padded row size would wrongly refuse
        // it.
        Fixture f{.width = 5, .height = 2, .rows = {bottom24, top24}, .padLastRow = false};
        cases.push_back({"info24_last_row_unpadded", f, 5, 2, kTrueColorPicture});
    }
    {
        // The mask fields inside this header are all zero, which is fine because plain RGB doesn't
        // use them. The same zeros with bit fields are an error, see v5_masks_zero.
        Fixture f{.headerSize = 124, .width = 5, .height = 2, .rows = {bottom24, top24}};
        cases.push_back({"v5_24", f, 5, 2, kTrueColorPicture});
    }
    {
        // 9 pixels cross a byte boundary: 1 0 1 1 0 0 1 0 | 1
        Fixture f{.width = 9, .height = 1, .bpp = 1, .palette = {0x102030, 0xF0E0D0}, .rows = {{0xB2, 0x80}}};
        const std::uint32_t a = 0x102030, b = 0xF0E0D0;
        cases.push_back({"info1", f, 9, 1, {b, a, b, b, a, a, b, a, b}});
    }
    {
        Fixture f{.headerSize = 12,
                  .width = 3,
                  .height = 1,
                  .bpp = 1,
                  .palette = {0x000000, 0xFFFFFF},
                  .rows = {{0xA0}}};
        cases.push_back({"core1", f, 3, 1, {0xFFFFFF, 0x000000, 0xFFFFFF}});
    }
    {
        // The high nibble is the left pixel. The bottom row 0x12 0x30 is entries 1, 2, 3 and the
        // low nibble of its second byte is filler that must not become a pixel.
        Fixture f{
            .width = 3, .height = 2, .bpp = 4, .palette = kPalette16, .rows = {{0x12, 0x30}, {0x45, 0x60}}};
        cases.push_back({"info4", f, 3, 2, {0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFF0000, 0x00FF00, 0x0000FF}});
    }
    {
        // With three colours declared the table is just 12 bytes long and the pixels follow at
        // once. A decoder that assumed sixteen entries would take pixel bytes for colours. The
        // nibbles 2, 1, 0 read the table backwards.
        Fixture f{.width = 3,
                  .height = 1,
                  .bpp = 4,
                  .colorsUsed = 3,
                  .palette = {0x111111, 0x222222, 0x333333},
                  .rows = {{0x21, 0x00}}};
        cases.push_back({"info4_colors_used", f, 3, 1, {0x333333, 0x222222, 0x111111}});
    }
    {
        Fixture f{.width = 3,
                  .height = 2,
                  .bpp = 8,
                  .colorsUsed = 4,
                  .palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
                  .rows = {{3, 2, 1}, {0, 1, 3}}};
        cases.push_back(
            {"info8_colors_used", f, 3, 2, {0x000000, 0xFF0000, 0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000}});
    }
    {
        Fixture f{.width = 2, .height = -2, .bpp = 8, .palette = Gray256(), .rows = {{0, 255}, {128, 7}}};
        cases.push_back({"info8_full_palette_top_down", f, 2, 2, {0x000000, 0xFFFFFF, 0x808080, 0x070707}});
    }
    {
        Fixture f{
            .headerSize = 12, .width = 2, .height = 1, .bpp = 8, .palette = Gray256(), .rows = {{200, 16}}};
        cases.push_back({"core8", f, 2, 1, {0xC8C8C8, 0x101010}});
    }
    {
        // Plain 16-bit pixels have five bits per channel. Full scale 31 has to reach 255, not 248,
        // and 0x0421 has a 1 in each channel, which expands to 8.
        Fixture f{
            .width = 5, .height = 1, .bpp = 16, .rows = {Words16({0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0421})}};
        cases.push_back({"info16_555", f, 5, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x080808}});
    }
    {
        // Green has six bits here, so it needs its own scale: 0x0841 holds red 1, green 2, blue 1,
        // and all three come out as 8. Using the five-bit scale for green would give 16.
        Fixture f{.width = 3,
                  .height = 1,
                  .bpp = 16,
                  .compression = kBitFields,
                  .masks = {0xF800, 0x07E0, 0x001F},
                  .rows = {Words16({0xF81F, 0x07E0, 0x0841})}};
        cases.push_back({"info16_565_bitfields", f, 3, 1, {0xFF00FF, 0x00FF00, 0x080808}});
    }
    {
        Fixture f{.headerSize = 124,
                  .width = 2,
                  .height = -1,
                  .bpp = 16,
                  .compression = kBitFields,
                  .masks = {0xF800, 0x07E0, 0x001F},
                  .rows = {Words16({0xFFE0, 0x001F})}};
        cases.push_back({"v5_16_565", f, 2, 1, {0xFFFF00, 0x0000FF}});
    }
    {
        Fixture f{.headerSize = 52,
                  .width = 2,
                  .height = 1,
                  .bpp = 16,
                  .compression = kBitFields,
                  .masks = {0x7C00, 0x03E0, 0x001F},
                  .rows = {Words16({0x7C1F, 0x03E0})}};
        cases.push_back({"info52_16_555", f, 2, 1, {0xFF00FF, 0x00FF00}});
    }
    {
        // The fourth mask covers the alpha bits, which are left out of the result. Four-bit
        // channels expand by repetition: 0x00F8 is green F and blue 8, giving 0x00FF88.
        Fixture f{.width = 2,
                  .height = 1,
                  .bpp = 16,
                  .compression = kAlphaBitFields,
                  .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
                  .rows = {Words16({0xFF00, 0x00F8})}};
        cases.push_back({"info16_4444_alpha_bitfields", f, 2, 1, {0xFF0000, 0x00FF88}});
    }
    {
        // The top byte of a plain 32-bit pixel is unused (or alpha) and never shows.
        Fixture f{.width = 2,
                  .height = 2,
                  .bpp = 32,
                  .rows = {Words32({0xFF123456, 0x00ABCDEF}), Words32({0x80FF0000, 0x000000FF})}};
        cases.push_back({"info32", f, 2, 2, {0xFF0000, 0x0000FF, 0x123456, 0xABCDEF}});
    }
    {
        Fixture f{.headerSize = 108, .width = 1, .height = 1, .bpp = 32, .rows = {Words32({0x00FEDCBA})}};
        cases.push_back({"v4_32", f, 1, 1, {0xFEDCBA}});
    }
    {
        // Red sits in the top byte here, so the decoder must follow the masks and not the usual
        // 32-bit order. 0x11223344 gives 0x112233, and the 0x44 under the alpha mask disappears.
        Fixture f{.headerSize = 56,
                  .width = 2,
                  .height = 1,
                  .bpp = 32,
                  .compression = kBitFields,
                  .masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
                  .rows = {Words32({0x11223344, 0xFF0000AA})}};
        cases.push_back({"info56_32_rgba_bitfields", f, 2, 1, {0x112233, 0xFF0000}});
    }
    {
        // Channels wider than eight bits have to be scaled down. The green of 0x00080000 is 0x200,
        // or 512 of 1023, which must give 0x80.
        Fixture f{.width = 2,
                  .height = 1,
                  .bpp = 32,
                  .compression = kBitFields,
                  .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
                  .rows = {Words32({0x3FF003FF, 0x00080000})}};
        cases.push_back({"info32_10_bit_channels", f, 2, 1, {0xFF00FF, 0x008000}});
    }
    {
        // 4 x 3, bottom row first: a run of 3, end of line; a literal run of 3 (padded), end of
        // line; a jump of (1, 0) then a run of 2, end of picture. Untouched pixels take entry 0.
        Fixture f{.width = 4,
                  .height = 3,
                  .bpp = 8,
                  .compression = kRle8,
                  .colorsUsed = 4,
                  .palette = {0x0000AA, 0xFF0000, 0x00FF00, 0x0000FF},
                  .rle = {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1}};
        // Entry 0 is deliberately not black: pixels the stream skips have to take the palette
        // colour, and a buffer merely cleared to zero would fail.
        const std::uint32_t z = 0x0000AA;
        cases.push_back(
            {"rle8",
             f,
             4,
             3,
             {z, 0x00FF00, 0x00FF00, z, 0x00FF00, 0x0000FF, 0xFF0000, z, 0xFF0000, 0xFF0000, 0xFF0000, z}});
    }
    {
        // A jump over rows, then end of picture with the rest left alone.
        Fixture f{.width = 2,
                  .height = 3,
                  .bpp = 8,
                  .compression = kRle8,
                  .colorsUsed = 2,
                  .palette = {0x000000, 0xFFFFFF},
                  .rle = {0, 2, 1, 2, 1, 1, 0, 1}};
        cases.push_back({"rle8_delta_rows", f, 2, 3, {0, 0xFFFFFF, 0, 0, 0, 0}});
    }
    {
        // 5 x 2: a run of 5 alternating nibbles, end of line; a literal run of 3 nibbles
        // (two bytes, already even), end of line, end of picture.
        Fixture f{.width = 5,
                  .height = 2,
                  .bpp = 4,
                  .compression = kRle4,
                  .palette = kPalette16,
                  .rle = {5, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 0, 0, 1}};
        cases.push_back(
            {"rle4",
             f,
             5,
             2,
             {0xFFFF00, 0xFF00FF, 0x00FFFF, 0, 0, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000}});
    }
    {
        // A literal run of 5 nibbles takes three bytes and one byte of padding.
        Fixture f{.width = 6,
                  .height = 1,
                  .bpp = 4,
                  .compression = kRle4,
                  .palette = kPalette16,
                  .rle = {0, 5, 0x12, 0x34, 0x50, 0x00, 1, 0x77, 0, 1}};
        cases.push_back(
            {"rle4_odd_literal", f, 6, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0xFFFFFF}});
    }
    return cases;
}

TEST(BmpDecoder, DecodesEveryForm) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.fixture.Build();
        // Starts with a wrong value, so that the test shows a success writes None and doesn't just
        // leave the variable alone.
        BmpError error = BmpError::TooLarge;
        const auto bitmap = DecodeBmp(file, &error);
        // The lines below dereference the result, so this has to stop the test. Later cases then
        // don't run; the trace names the one that failed.
        ASSERT_TRUE(bitmap.has_value()) << "error " << static_cast<int>(error);
        EXPECT_EQ(error, BmpError::None);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
        EXPECT_EQ(bitmap->pixels, c.pixels);
    }
}

// Holds finished bytes where GoodCase holds a fixture, because many cases cut or overwrite the
// built file, which no fixture field can express.
struct BadCase {
    std::string name;
    Bytes file;
    BmpError error;
};

// Works on its own copy, so one good file can serve many cases. The size must not exceed the
// file's, or zeros would be appended.
Bytes Cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// Overwrites four bytes, low byte first. There is no bounds check: the caller must make sure that
// at + 4 is within the file.
Bytes Poke32(Bytes file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return file;
}

// Makes as many rows as the height says, so the width must not be negative here. The cases with
// extreme sizes start from a small picture and change the fields afterwards, which leaves its few
// rows in place.
Fixture Picture24(std::int32_t width, std::int32_t height) {
    Fixture f{.width = width, .height = height};
    for (std::int32_t y = 0; y < std::abs(height); ++y)
        f.rows.push_back(Bytes(static_cast<std::size_t>(width) * 3, 0x5A));
    return f;
}

// Two palette entries mean that 0 and 1 are the valid indexes. The default of 4 x 2 keeps the
// streams short: a run of 5 or a jump of 5 leaves the row, and a jump of 3 rows leaves the
// picture.
Fixture Rle8(Bytes stream, std::int32_t width = 4, std::int32_t height = 2) {
    return Fixture{.width = width,
                   .height = height,
                   .bpp = 8,
                   .compression = kRle8,
                   .colorsUsed = 2,
                   .palette = {0, 0xFFFFFF},
                   .rle = std::move(stream)};
}

// The 4-bit twin of Rle8, fixed at 4 x 2. A run byte holds two indexes, so 0x13 is bad because of
// its low nibble alone.
Fixture Rle4(Bytes stream) {
    return Fixture{.width = 4,
                   .height = 2,
                   .bpp = 4,
                   .compression = kRle4,
                   .colorsUsed = 2,
                   .palette = {0, 0xFFFFFF},
                   .rle = std::move(stream)};
}

// The expected errors also fix the order of the decoder's checks. A width of 32769 over the rows
// of a 3 x 2 picture is both too large and cut short, and TooLarge has to win.
std::vector<BadCase> BadCases() {
    // 54 bytes of headers and two rows of 12, 78 in all. Cutting 4 bytes takes the 3 bytes of
    // padding and one of a pixel; cutting just 3 would leave a readable picture.
    const Bytes good24 = Picture24(3, 2).Build();
    // The palette occupies bytes 54 to 61, so an offset of 58 points into it. The last row is
    // three pixels and one byte of padding, and cutting 3 bytes leaves one pixel of it.
    const Bytes good8 = Fixture{
        .width = 3,
        .height = 2,
        .bpp = 8,
        .colorsUsed = 2,
        .palette = {0, 0xFFFFFF},
        .rows = {{0, 1, 0},
                 {1, 1, 0}}}.Build();
    // Takes the fixture by value, so a change made for one case never reaches the next.
    auto with = [](Fixture f, auto change) {
        change(f);
        return f.Build();
    };
    const Fixture pic = Picture24(3, 2);
    const Fixture masked{.width = 1,
                         .height = 1,
                         .bpp = 16,
                         .compression = kBitFields,
                         .masks = {0xF800, 0x07E0, 0x001F},
                         .rows = {{0, 0}}};
    const std::size_t pixelOffsetAt = 10;
    // 14 + 40, with no palette in between. Moving the offset 8 bytes further leaves 16 of the 24
    // bytes that the two rows need, hence Truncated and not BadOffset.
    const std::uint32_t pixelsAt24 = 54;

    std::vector<BadCase> cases = {
        {"empty", {}, BmpError::Truncated},
        {"one_byte", {'B'}, BmpError::Truncated},
        {"not_bmp", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, BmpError::NotBmp},
        {"file_header_only", Cut(good24, 14), BmpError::Truncated},
        {"cut_in_info_header", Cut(good24, 30), BmpError::Truncated},
        {"header_size_20", Poke32(good24, 14, 20), BmpError::BadHeader},
        {"header_size_huge", Poke32(good24, 14, 0xFFFFFFF0u), BmpError::BadHeader},
        {"two_planes", with(pic, [](Fixture& f) { f.planes = 2; }), BmpError::BadHeader},
        {"width_zero", with(pic, [](Fixture& f) { f.width = 0; }), BmpError::BadSize},
        {"width_negative", with(pic, [](Fixture& f) { f.width = -3; }), BmpError::BadSize},
        {"height_zero", with(pic, [](Fixture& f) { f.height = 0; }), BmpError::BadSize},
        {"core_width_zero",
         with(pic,
              [](Fixture& f) {
                  f.headerSize = 12;
                  f.width = 0;
              }),
         BmpError::BadSize},
        {"width_over_cap", with(pic, [](Fixture& f) { f.width = 32769; }), BmpError::TooLarge},
        {"height_over_cap", with(pic, [](Fixture& f) { f.height = -32769; }), BmpError::TooLarge},
        {"height_most_negative",
         with(pic, [](Fixture& f) { f.height = std::numeric_limits<std::int32_t>::min(); }),
         BmpError::TooLarge},
        {"width_most_positive",
         with(pic, [](Fixture& f) { f.width = std::numeric_limits<std::int32_t>::max(); }),
         BmpError::TooLarge},
        {"too_many_pixels",
         with(pic,
              [](Fixture& f) {
                  f.width = 20000;
                  f.height = 20000;
              }),
         BmpError::TooLarge},
        // No picture of the game needs more than 4096 pixels a side.
        {"width_4097", with(pic, [](Fixture& f) { f.width = 4097; }), BmpError::TooLarge},
        {"height_4097", with(pic, [](Fixture& f) { f.height = -4097; }), BmpError::TooLarge},
        {"core_4097_wide",
         with(pic,
              [](Fixture& f) {
                  // 4097 fits the 16-bit field of the short header, so the limit has to be
                  // enforced for this form too.
                  f.headerSize = 12;
                  f.width = 4097;
              }),
         BmpError::TooLarge},
        // Within the caps, but the rows of 4096 x 2048 x 32 bits are far bigger than the file.
        {"big_rows_missing",
         with(pic,
              [](Fixture& f) {
                  // 4096 * 2048 * 4 is 32 MiB of rows against a file of 78 bytes. The size itself
                  // is permitted, so the answer must be Truncated.
                  f.width = 4096;
                  f.height = 2048;
                  f.bpp = 32;
              }),
         BmpError::Truncated},
        {"bpp_2", with(pic, [](Fixture& f) { f.bpp = 2; }), BmpError::UnsupportedFormat},
        {"bpp_64", with(pic, [](Fixture& f) { f.bpp = 64; }), BmpError::UnsupportedFormat},
        {"core_bpp_16",
         with(pic,
              [](Fixture& f) {
                  f.headerSize = 12;
                  f.bpp = 16;
              }),
         BmpError::UnsupportedFormat},
        {"jpeg", with(pic, [](Fixture& f) { f.compression = 4; }), BmpError::UnsupportedFormat},
        {"png", with(pic, [](Fixture& f) { f.compression = 5; }), BmpError::UnsupportedFormat},
        {"bitfields_24",
         with(pic,
              [](Fixture& f) {
                  // The masks describe ordinary 24-bit colour and are valid in themselves; it's
                  // the pairing with this depth that is refused.
                  f.compression = kBitFields;
                  f.masks = {0xFF0000, 0xFF00, 0xFF};
              }),
         BmpError::UnsupportedFormat},
        {"rle8_with_4_bits", with(Rle8({0, 1}), [](Fixture& f) { f.bpp = 4; }), BmpError::UnsupportedFormat},
        {"rle4_with_8_bits", with(Rle4({0, 1}), [](Fixture& f) { f.bpp = 8; }), BmpError::UnsupportedFormat},
        {"rle8_top_down", with(Rle8({0, 1}), [](Fixture& f) { f.height = -2; }), BmpError::BadHeader},
        {"mask_zero", with(masked, [](Fixture& f) { f.masks[1] = 0; }), BmpError::BadHeader},
        {"masks_overlap", with(masked, [](Fixture& f) { f.masks[1] = 0x0FE0; }), BmpError::BadHeader},
        {"mask_not_contiguous", with(masked, [](Fixture& f) { f.masks[2] = 0x0015; }), BmpError::BadHeader},
        {"mask_wider_than_pixel", with(masked, [](Fixture& f) { f.masks[0] = 0x1F800; }),
         BmpError::BadHeader},
        {"v5_masks_zero",
         with(masked,
              [](Fixture& f) {
                  // Build writes zeros into the mask fields of the long header when none are
                  // given, so the decoder finds bit fields without bits.
                  f.headerSize = 124;
                  f.masks = {};
              }),
         BmpError::BadHeader},
        {"masks_cut", Cut(masked.Build(), 14 + 40 + 6), BmpError::Truncated},
        {"colors_used_over_256",
         with(Fixture{.width = 1, .bpp = 8, .rows = {{0}}}, [](Fixture& f) { f.colorsUsed = 300; }),
         BmpError::BadPalette},
        {"colors_used_over_2_for_1_bit",
         Fixture{.width = 1, .bpp = 1, .colorsUsed = 3, .rows = {{0}}}.Build(), BmpError::BadPalette},
        {"palette_cut",
         Cut(Fixture{.width = 1, .bpp = 8, .palette = Gray256(), .rows = {{0}}}.Build(), 14 + 40 + 100),
         BmpError::Truncated},
        {"index_8_out_of_range",
         Fixture{.width = 2, .bpp = 8, .colorsUsed = 2, .palette = {0, 1}, .rows = {{1, 2}}}.Build(),
         BmpError::BadPalette},
        {"index_4_out_of_range",
         Fixture{.width = 2, .bpp = 4, .colorsUsed = 3, .palette = {0, 1, 2}, .rows = {{0x23}}}.Build(),
         BmpError::BadPalette},
        {"index_1_out_of_range",
         Fixture{.width = 2, .bpp = 1, .colorsUsed = 1, .palette = {0}, .rows = {{0x40}}}.Build(),
         BmpError::BadPalette},
        {"offset_zero", Poke32(good24, pixelOffsetAt, 0), BmpError::BadOffset},
        {"offset_into_header", Poke32(good24, pixelOffsetAt, 20), BmpError::BadOffset},
        {"offset_into_palette", Poke32(good8, pixelOffsetAt, 14 + 40 + 4), BmpError::BadOffset},
        {"offset_past_end", Poke32(good24, pixelOffsetAt, static_cast<std::uint32_t>(good24.size())),
         BmpError::BadOffset},
        {"offset_huge", Poke32(good24, pixelOffsetAt, 0xFFFFFFFFu), BmpError::BadOffset},
        {"offset_leaves_too_little", Poke32(good24, pixelOffsetAt, pixelsAt24 + 8), BmpError::Truncated},
        {"pixels_24_cut", Cut(good24, good24.size() - 4), BmpError::Truncated},
        {"pixels_8_cut", Cut(good8, good8.size() - 3), BmpError::Truncated},
        {"rle8_run_past_row", Rle8({5, 1, 0, 1}).Build(), BmpError::BadRle},
        {"rle8_run_after_full_row", Rle8({4, 1, 1, 1, 0, 1}).Build(), BmpError::BadRle},
        {"rle8_literal_past_row", Rle8({0, 5, 1, 1, 1, 1, 1, 0, 0, 1}).Build(), BmpError::BadRle},
        {"rle8_delta_past_row", Rle8({0, 2, 5, 0, 0, 1}).Build(), BmpError::BadRle},
        {"rle8_delta_past_image", Rle8({0, 2, 0, 3, 0, 1}).Build(), BmpError::BadRle},
        {"rle8_write_below_last_row", Rle8({0, 0, 0, 0, 1, 1, 0, 1}).Build(), BmpError::BadRle},
        {"rle8_too_many_lines", Rle8({0, 0, 0, 0, 0, 0, 0, 1}).Build(), BmpError::BadRle},
        {"rle8_index_out_of_range", Rle8({2, 7, 0, 1}).Build(), BmpError::BadPalette},
        {"rle8_literal_index_out_of_range", Rle8({0, 3, 0, 1, 9, 0, 0, 1}).Build(), BmpError::BadPalette},
        {"rle8_no_end", Rle8({2, 1, 0, 0}).Build(), BmpError::Truncated},
        {"rle8_cut_pair", Rle8({2, 1, 0}).Build(), BmpError::Truncated},
        {"rle8_cut_delta", Rle8({0, 2, 1}).Build(), BmpError::Truncated},
        {"rle8_cut_literal", Rle8({0, 4, 1, 1, 1}).Build(), BmpError::Truncated},
        {"rle4_run_past_row", Rle4({5, 0x11, 0, 1}).Build(), BmpError::BadRle},
        {"rle4_literal_past_row", Rle4({0, 5, 0x11, 0x11, 0x10, 0, 0, 1}).Build(), BmpError::BadRle},
        {"rle4_index_out_of_range", Rle4({2, 0x13, 0, 1}).Build(), BmpError::BadPalette},
        {"rle4_cut_literal", Rle4({0, 5, 0x11, 0x11}).Build(), BmpError::Truncated},
        // A few bytes that end the picture at once must not claim hundreds of megabytes.
        {"rle8_huge_and_empty", Rle8({0, 1}, 8192, 8192).Build(), BmpError::TooLarge},
        {"rle8_sparse_over_a_megapixel", Rle8({0, 1}, 1025, 1024).Build(), BmpError::TooLarge},
    };
    return cases;
}

TEST(BmpDecoder, RefusesMalformedFilesWithTheirReason) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        // Starts as None, which no case expects, so a refusal that forgets to give its reason
        // fails.
        BmpError error = BmpError::None;
        EXPECT_FALSE(DecodeBmp(c.file, &error).has_value());
        EXPECT_EQ(error, c.error) << "got " << static_cast<int>(error) << " wanted "
                                  << static_cast<int>(c.error);
    }
}

// Run-length pictures stay readable where their stream is in proportion to their size: one that
// ends at once within a megapixel, and a wide one spelled out row by row in runs of 255.
TEST(BmpDecoder, DecodesRunLengthPicturesTheirStreamAccountsFor) {
    // Exactly 1024 * 1024 pixels from a stream of two bytes. One more column is refused in
    // BadCases, so the two tests together pin the limit from both sides.
    const auto sparse = DecodeBmp(Rle8({0, 1}, 1024, 1024).Build());
    ASSERT_TRUE(sparse.has_value());
    EXPECT_EQ(sparse->pixels.size(), 1024u * 1024u);

    // Sixteen full runs make 4080 pixels, just under the side limit of 4096. With 512 rows that is
    // about two million pixels, over the megapixel, but now 512 * 34 = 17408 bytes of stream stand
    // behind them.
    constexpr std::int32_t kWidth = 255 * 16;
    constexpr std::int32_t kHeight = 512;
    Bytes stream;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (int run = 0; run < 16; ++run) {
            stream.push_back(255);
            stream.push_back(1);
        }
        stream.push_back(0);
        // A zero followed by 0 ends the line; after the last row it is followed by 1, which ends
        // the picture.
        stream.push_back(y + 1 < kHeight ? 0 : 1);
    }
    const auto painted = DecodeBmp(Rle8(std::move(stream), kWidth, kHeight).Build());
    ASSERT_TRUE(painted.has_value());
    // The last pixel belongs to the bottom row, which comes first in the stream, and is the end of
    // its sixteenth run.
    EXPECT_EQ(painted->pixels.back(), 0xFFFFFFu);
}

TEST(BmpDecoder, ErrorOutIsOptional) {
    EXPECT_FALSE(DecodeBmp(Bytes{'B', 'M'}).has_value());
    EXPECT_TRUE(DecodeBmp(Picture24(1, 1).Build()).has_value());
}

// Damaged copies of every good fixture: any answer is fine except a crash, a read out of
// bounds (the sanitizer build catches those) or a picture whose size disagrees with its pixels.
TEST(BmpDecoder, SurvivesDamagedFiles) {
    std::vector<Bytes> seeds;
    for (const GoodCase& c : GoodCases())
        seeds.push_back(c.fixture.Build());
    seeds.push_back(Picture24(37, 5).Build());

    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Limits of signed and unsigned numbers, and header sizes the fixtures use: written over a
    // size, offset or count they reach checks that a random byte seldom does.
    const std::uint32_t interesting[] = {0,      1,       0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                         0x8000, 0x10000, 12,         40,         124};
    int decoded = 0;
    for (int i = 0; i < 6000; ++i) {
        Bytes file = seeds[random() % seeds.size()];
        const int damage = static_cast<int>(random() % 4);
        const int times = 1 + static_cast<int>(random() % 4);
        // One kind of damage is applied up to four times. Cutting can empty the file, and the loop
        // must then stop, as the remainder by a size of zero is undefined.
        for (int t = 0; t < times && !file.empty(); ++t) {
            const std::size_t at = random() % file.size();
            switch (damage) {
            case 0:
                file[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
            case 1:
                file[at] = static_cast<std::uint8_t>(random());
                break;
            case 2:
                file.resize(at);
                break;
            default:
                // Within the last three bytes a full number wouldn't fit, so that round does
                // nothing.
                if (at + 4 <= file.size())
                    file = Poke32(std::move(file), at, interesting[random() % std::size(interesting)]);
                break;
            }
        }
        // An exact-size copy, so that a read one byte past the end is a heap overflow.
        const Bytes exact(file.begin(), file.end());
        BmpError error = BmpError::None;
        const auto bitmap = DecodeBmp(exact, &error);
        if (bitmap) {
            ++decoded;
            EXPECT_EQ(error, BmpError::None);
            // Both sides are checked before they're cast to an unsigned type below, where a
            // negative one would turn into a huge number.
            ASSERT_GT(bitmap->width, 0);
            ASSERT_GT(bitmap->height, 0);
            ASSERT_EQ(bitmap->pixels.size(),
                      static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height));
            // Whatever was damaged, a pixel is still 0x00RRGGBB; alpha or filler bits must not
            // leak into the top byte.
            for (std::uint32_t p : bitmap->pixels)
                ASSERT_EQ(p >> 24, 0u);
        } else {
            ASSERT_NE(error, BmpError::None);
        }
    }
    // The damage must leave some files readable, or the decoding paths were never exercised.
    EXPECT_GT(decoded, 100);
}

TEST(BmpDecoder, LoadsFromFile) {
    const std::string path = testing::TempDir() + "bmp_decoder_load.bmp";
    const Bytes file = GoodCases().front().fixture.Build();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
    // Closing flushes the buffered bytes, so it has to come before the load.
    std::fclose(out);

    BmpError error = BmpError::TooLarge;
    const auto bitmap = platform::LoadBmpFile(path.c_str(), &error);
    // Removed before the checks, so that a failing one doesn't leave the file behind. The bitmap
    // is in memory by now.
    std::remove(path.c_str());
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(error, BmpError::None);
    EXPECT_EQ(bitmap->pixels, kTrueColorPicture);
}

TEST(BmpDecoder, MissingFileIsRefused) {
    BmpError error = BmpError::None;
    EXPECT_FALSE(platform::LoadBmpFile("no/such/picture.bmp", &error).has_value());
    // There is no separate error for a file that can't be opened; callers see the same Truncated
    // as for an empty one.
    EXPECT_EQ(error, BmpError::Truncated);
    EXPECT_FALSE(platform::LoadBmpFile(nullptr, &error).has_value());
}

} // namespace
