/*
 * Turns the bytes of a BMP file into rows of 32-bit 0x00RRGGBB pixels, top row first. ReadLayout
 * checks the headers and fills a Layout; DecodeBmp then allocates the picture and hands both to
 * the decoder that fits the compression and depth. The decoders for uncompressed pixels do no
 * bounds checks of their own on the file, because ReadLayout has proved that every row is present,
 * so it must succeed before they run. Run-length streams have no size known in advance, so
 * DecodeRle checks each step as it goes. LoadBmpFile reads a whole file into memory and passes it
 * through the same path.
 */
#include "platform/pixels/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// The info header starts right after these bytes, and its first four bytes give its own size.
constexpr std::size_t kFileHeaderSize = 14;
// No picture of the game comes near these: the largest is the 800 x 600 screen.
constexpr std::int64_t kMaxSide = kMaxBmpSide;
constexpr std::int64_t kMaxPixels = kMaxBmpPixels;
// Largest file worth reading: the biggest picture we accept at 32 bits, plus headers and palette.
constexpr std::int64_t kMaxFileSize = kMaxPixels * 4 + 4096;
// A run of one colour paints at most 255 pixels for two bytes, so a run-length stream that paints
// every pixel covers at most about 128 pixels a byte. Jumps and an early end of picture may leave
// the rest to the background, but only within a picture of modest size: a few bytes must not ask
// for hundreds of megabytes.
constexpr std::int64_t kRlePixelsPerByte = 128;
// 1,048,576 pixels, so an 800 x 600 picture (480,000) passes whatever the length of its stream.
constexpr std::int64_t kRleFreePixels = std::int64_t{1} << 20;

// Values of the header's compression field. The 12-byte header has no such field, so its pictures
// keep the default, kRgb.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Multi-byte fields are put together byte by byte, so they may sit at any alignment and the result
// does not depend on the processor's byte order.
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift: a plain int would overflow when a byte of 0x80 or more
// moves up by 24.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Needed for the height, whose negative values mark a top-down picture.
std::int32_t ReadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}

// Everything the headers say about where the pixels are and how to read them.
struct Layout {
    std::int32_t width = 0;
    std::int32_t height = 0; // always positive; topDown tells the row order
    bool topDown = false;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    // Filled for 16 and 32 bits only, either from the file or with the usual defaults.
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    // Counted from the start of the file, as is pixelOffset.
    std::size_t paletteOffset = 0;
    // From 1 to 256 once ReadLayout has accepted a picture of 8 bits or fewer; stays 0 for deeper
    // ones.
    std::uint32_t paletteCount = 0;
    std::uint32_t paletteEntrySize = 4;
    std::size_t pixelOffset = 0;
    // Bytes from one stored row to the next, padding included; run-length pictures do not use it.
    std::size_t rowStride = 0;
};

// Accepting only these sizes also bounds the header size, so adding it to the file header size
// cannot overflow.
bool KnownInfoHeaderSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// MakeChannel relies on what this refuses: a zero mask would leave it dividing by zero. Masks must
// also fit the pixel and not share bits.
BmpError CheckMasks(const std::array<std::uint32_t, 3>& masks, std::uint32_t bitsPerPixel) {
    // Computed in 64 bits because at 32 bits per pixel the shift is by 32, which a 32-bit value
    // cannot take.
    const std::uint64_t limit = (std::uint64_t{1} << bitsPerPixel) - 1;
    std::uint32_t seen = 0;
    for (std::uint32_t mask : masks) {
        if (mask == 0 || mask > limit || (mask & seen) != 0)
            return BmpError::BadHeader;
        // With its low zeros gone, a mask of adjacent bits is one less than a power of two, so it
        // shares no bit with itself plus one. 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0; 0x0500
        // becomes 0x5, and 0x5 & 0x6 is 4, so it is refused.
        const std::uint32_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0) // the bits of a channel must be adjacent
            return BmpError::BadHeader;
        seen |= mask;
    }
    return BmpError::None;
}

// Every size is checked before the bytes it covers are read, so the order of the steps matters. On
// success the palette lies inside the file, the pixel offset is past it, and uncompressed rows are
// all present. On failure the layout may be partly filled and must not be used.
BmpError ReadLayout(std::span<const std::uint8_t> file, Layout& layout) {
    if (file.size() < 2)
        return BmpError::Truncated;
    if (file[0] != 'B' || file[1] != 'M')
        return BmpError::NotBmp;
    // The four extra bytes are the info header's size, read just below.
    if (file.size() < kFileHeaderSize + 4)
        return BmpError::Truncated;
    const std::uint8_t* data = file.data();
    const std::uint32_t pixelOffset = ReadU32(data + 10);
    const std::uint32_t headerSize = ReadU32(data + kFileHeaderSize);
    if (headerSize != 12 && !KnownInfoHeaderSize(headerSize))
        return BmpError::BadHeader;
    if (file.size() < kFileHeaderSize + headerSize)
        return BmpError::Truncated;
    const std::uint8_t* header = data + kFileHeaderSize;

    // Held in 64 bits so that negating the lowest 32-bit height and multiplying the sides cannot
    // overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t afterHeader = kFileHeaderSize + headerSize;
    // The oldest header has 16-bit unsigned sizes, so it can't describe a top-down picture, and
    // its palette entries have three bytes instead of four. It gives no colour count; colorsUsed
    // stays 0, which means a full palette.
    if (headerSize == 12) {
        width = ReadU16(header + 4);
        height = ReadU16(header + 6);
        planes = ReadU16(header + 8);
        layout.bitsPerPixel = ReadU16(header + 10);
        layout.paletteEntrySize = 3;
        if (layout.bitsPerPixel != 1 && layout.bitsPerPixel != 4 && layout.bitsPerPixel != 8 &&
            layout.bitsPerPixel != 24)
            return BmpError::UnsupportedFormat;
    } else {
        width = ReadI32(header + 4);
        height = ReadI32(header + 8);
        planes = ReadU16(header + 12);
        layout.bitsPerPixel = ReadU16(header + 14);
        layout.compression = ReadU32(header + 16);
        colorsUsed = ReadU32(header + 32);
    }
    if (planes != 1)
        return BmpError::BadHeader;

    const std::uint32_t bpp = layout.bitsPerPixel;
    switch (layout.compression) {
    case kRgb:
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return BmpError::UnsupportedFormat;
        break;
    case kRle8:
        if (bpp != 8)
            return BmpError::UnsupportedFormat;
        break;
    case kRle4:
        if (bpp != 4)
            return BmpError::UnsupportedFormat;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (bpp != 16 && bpp != 32)
            return BmpError::UnsupportedFormat;
        break;
    default:
        return BmpError::UnsupportedFormat;
    }

    if (width <= 0 || height == 0)
        return BmpError::BadSize;
    // A zero height was refused above, so the sign alone decides the row order.
    layout.topDown = height < 0;
    if (layout.topDown)
        height = -height;
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return BmpError::TooLarge;
    if (layout.topDown && (layout.compression == kRle8 || layout.compression == kRle4))
        return BmpError::BadHeader; // run-length pictures are stored bottom-up only
    layout.width = static_cast<std::int32_t>(width);
    layout.height = static_cast<std::int32_t>(height);

    if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
        // A plain info header keeps its masks just after it; the later headers hold them inside.
        const std::size_t masksAt = headerSize == 40 ? afterHeader : kFileHeaderSize + 40;
        // The masks push the palette along: three take 12 bytes, and the alpha form adds a fourth,
        // which is stepped over but not read.
        if (headerSize == 40)
            afterHeader += layout.compression == kBitFields ? 12 : 16;
        if (file.size() < afterHeader)
            return BmpError::Truncated;
        for (std::size_t i = 0; i < 3; ++i)
            layout.masks[i] = ReadU32(data + masksAt + 4 * i);
        if (BmpError e = CheckMasks(layout.masks, bpp); e != BmpError::None)
            return e;
    } else if (bpp == 16) {
        // Five bits a channel with the top bit unused, the layout of 16-bit pictures that carry no
        // masks.
        layout.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (bpp == 32) {
        layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    layout.paletteOffset = afterHeader;
    std::size_t paletteEnd = afterHeader;
    // Deeper pictures may carry a palette too, but it is ignored: their pixel offset alone says
    // where to read.
    if (bpp <= 8) {
        const std::uint32_t full = 1u << bpp;
        // A count of 0 stands for every index the depth can express, for example 16 at 4 bits.
        // Refusing more than that keeps ReadPalette inside its 256-entry table.
        layout.paletteCount = colorsUsed != 0 ? colorsUsed : full;
        if (layout.paletteCount > full)
            return BmpError::BadPalette;
        paletteEnd += std::size_t{layout.paletteCount} * layout.paletteEntrySize;
        if (file.size() < paletteEnd)
            return BmpError::Truncated;
    }

    // A gap between palette and pixels is allowed, an overlap is not. At least one byte must
    // follow the offset, so the subtractions from the file size below cannot wrap.
    if (pixelOffset < paletteEnd || pixelOffset >= file.size())
        return BmpError::BadOffset;
    layout.pixelOffset = pixelOffset;

    if (layout.compression == kRle8 || layout.compression == kRle4) {
        // Everything from the pixel offset to the end of the file counts as stream. A picture of
        // 4,000,000 pixels is over the free size, so it needs at least 31,250 bytes.
        const auto stream = static_cast<std::int64_t>(file.size() - pixelOffset);
        if (width * height > std::max(kRleFreePixels, stream * kRlePixelsPerByte))
            return BmpError::TooLarge;
    }

    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bpp;
    // Rows are padded to whole 4-byte words. Five pixels at 24 bits are 120 bits: (120 + 31) / 32
    // gives 4 words, so 16 bytes, of which the last row needs only 15.
    layout.rowStride = static_cast<std::size_t>((rowBits + 31) / 32 * 4);
    if (layout.compression == kRgb || layout.compression == kBitFields ||
        layout.compression == kAlphaBitFields) {
        // The last row may come without its padding; nothing past its last pixel is read.
        const std::uint64_t needed =
            static_cast<std::uint64_t>(height - 1) * layout.rowStride + (rowBits + 7) / 8;
        if (file.size() - pixelOffset < needed)
            return BmpError::Truncated;
    }
    return BmpError::None;
}

using Palette = std::array<std::uint32_t, 256>;

// Entries are stored blue, green, red, so bytes 10 20 30 (hex) become 0x302010; a fourth byte is
// skipped by the entry size. Slots past the count stay black, which lets DecodeIndexed look up a
// bad index without leaving the table.
Palette ReadPalette(std::span<const std::uint8_t> file, const Layout& layout) {
    Palette palette{};
    const std::uint8_t* entry = file.data() + layout.paletteOffset;
    for (std::uint32_t i = 0; i < layout.paletteCount; ++i, entry += layout.paletteEntrySize)
        palette[i] = static_cast<std::uint32_t>(entry[0]) | (static_cast<std::uint32_t>(entry[1]) << 8) |
                     (static_cast<std::uint32_t>(entry[2]) << 16);
    return palette;
}

// Maps a row in file order to its place in the top-first output: in a bottom-up picture of 480
// rows, file row 0 lands on row 479. The row must be below the height; DecodeRle checks that
// before calling.
std::uint32_t* OutputRow(DecodedBitmap& bitmap, const Layout& layout, std::int32_t fileRow) {
    const std::int32_t row = layout.topDown ? fileRow : layout.height - 1 - fileRow;
    return bitmap.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(layout.width);
}

// Handles uncompressed 1, 4 and 8 bit pixels. Bad indexes are only noted during the loops and
// reported at the end, which keeps early exits out of them; DecodeBmp then drops the painted
// picture.
BmpError DecodeIndexed(std::span<const std::uint8_t> file, const Layout& layout, DecodedBitmap& bitmap) {
    const Palette palette = ReadPalette(file, layout);
    const std::uint32_t count = layout.paletteCount;
    const std::uint32_t bpp = layout.bitsPerPixel;
    const std::uint32_t indexMask = (1u << bpp) - 1;
    const std::int32_t width = layout.width;
    bool badIndex = false;
    for (std::int32_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* src =
            file.data() + layout.pixelOffset + static_cast<std::size_t>(y) * layout.rowStride;
        std::uint32_t* out = OutputRow(bitmap, layout, y);
        if (bpp == 8) {
            // One comparison of the row's largest index with the count stands for a check of each
            // pixel.
            std::uint8_t largest = 0;
            for (std::int32_t x = 0; x < width; ++x)
                largest = std::max(largest, src[x]);
            badIndex |= largest >= count;
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = palette[src[x]];
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t bit =
                static_cast<std::uint32_t>(x) * bpp; // the leftmost pixel is the high bits
            // At 4 bits, pixel 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, the low half.
            // Pixel 2 starts at bit 8 and takes the high half of the same byte.
            const std::uint32_t index = (src[bit >> 3] >> (8 - bpp - (bit & 7))) & indexMask;
            badIndex |= index >= count;
            out[x] = palette[index];
        }
    }
    return badIndex ? BmpError::BadPalette : BmpError::None;
}

// Decodes pixels from `from` up to the width; `src` and `out` both point at the start of the row,
// not at that pixel.
void Decode24Tail(const std::uint8_t* src, std::uint32_t* out, std::int32_t from, std::int32_t width) {
    src += 3 * static_cast<std::size_t>(from);
    std::int32_t x = from;
    // Four pixels from three little-endian words: no per-pixel branch, no byte-at-a-time loads.
    for (; x + 4 <= width; x += 4, src += 12) {
        const std::uint32_t a = ReadU32(src);
        const std::uint32_t b = ReadU32(src + 4);
        const std::uint32_t c = ReadU32(src + 8);
        // The 12 bytes run B G R B, G R B G, R B G R. The second pixel therefore has its blue in
        // the top byte of the first word and the rest in the second, and the third pixel takes its
        // red from the last word.
        out[x] = a & 0xFFFFFF;
        out[x + 1] = (a >> 24) | ((b & 0xFFFF) << 8);
        out[x + 2] = (b >> 16) | ((c & 0xFF) << 16);
        out[x + 3] = c >> 8;
    }
    // The last one to three pixels go byte by byte, since a word load could reach past the end of
    // the final row, which may lack padding.
    for (; x < width; ++x, src += 3)
        out[x] = static_cast<std::uint32_t>(src[0]) | (static_cast<std::uint32_t>(src[1]) << 8) |
                 (static_cast<std::uint32_t>(src[2]) << 16);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels from 48 bytes with byte shuffles; reads nothing past those 48 bytes.
__attribute__((target("ssse3"))) std::int32_t Decode24Blocks(const std::uint8_t* src, std::uint32_t* out,
                                                             std::int32_t width) {
    // Each group of three source bytes fills the low bytes of one 32-bit pixel; an index of -1
    // makes the shuffle write zero in the top byte.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16, src += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        __m128i* to = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(to, _mm_shuffle_epi8(a, spread));
        // Each register needs its 12 source bytes at the bottom before the shuffle. Pixels 4 to 7
        // are bytes 12 to 23, across a and b; pixels 8 to 11 are bytes 24 to 35, across b and c;
        // the last four are the upper 12 bytes of c.
        _mm_storeu_si128(to + 1, _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread));
        _mm_storeu_si128(to + 2, _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread));
        _mm_storeu_si128(to + 3, _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread));
    }
    // The number of pixels done, a multiple of 16, is where Decode24Tail takes over: a row of 50
    // leaves it two.
    return x;
}

// The processor is asked once and the answer kept. Decode24Blocks may run only when this is true,
// as its instructions would fault on a processor without them.
bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

void Decode24Row(const std::uint8_t* src, std::uint32_t* out, std::int32_t width) {
    // Stays 0 when the block version can't be used, so the tail then decodes the whole row.
    std::int32_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (HasSsse3())
        done = Decode24Blocks(src, out, width);
#endif
    Decode24Tail(src, out, done, width);
}

void Decode24(std::span<const std::uint8_t> file, const Layout& layout, DecodedBitmap& bitmap) {
    for (std::int32_t y = 0; y < layout.height; ++y)
        Decode24Row(file.data() + layout.pixelOffset + static_cast<std::size_t>(y) * layout.rowStride,
                    OutputRow(bitmap, layout, y), layout.width);
}

// One colour channel of a masked pixel: where its bits sit, and what each value means in 8 bits.
struct Channel {
    std::uint32_t shift = 0;
    std::uint32_t mask = 0; // after the shift
    // Indexed by the shifted and masked bits; only the first mask + 1 entries are filled.
    std::array<std::uint8_t, 256> levels{};
};

// The mask must have passed CheckMasks or be one of the defaults: not zero, and with adjacent
// bits.
Channel MakeChannel(std::uint32_t mask) {
    Channel channel;
    channel.shift = static_cast<std::uint32_t>(std::countr_zero(mask));
    std::uint32_t bits = static_cast<std::uint32_t>(std::popcount(mask));
    if (bits > 8) { // only the top eight bits of a wide channel matter
        // A 10-bit mask of 0x3FF00000 starts at bit 20; the shift becomes 22, which drops its two
        // lowest bits.
        channel.shift += bits - 8;
        bits = 8;
    }
    channel.mask = (1u << bits) - 1;
    // Scales to 0..255 with rounding, so full strength reaches 255. For 5 bits, 16 gives (4080 +
    // 15) / 31 = 132 and 31 gives 255.
    for (std::uint32_t v = 0; v <= channel.mask; ++v)
        channel.levels[v] = static_cast<std::uint8_t>((v * 255 + channel.mask / 2) / channel.mask);
    return channel;
}

void DecodeMasked(std::span<const std::uint8_t> file, const Layout& layout, DecodedBitmap& bitmap) {
    const Channel red = MakeChannel(layout.masks[0]);
    const Channel green = MakeChannel(layout.masks[1]);
    const Channel blue = MakeChannel(layout.masks[2]);
    // In this common layout the stored value already is the output once its top byte is cleared,
    // so the tables can be skipped.
    const bool plain32 = layout.bitsPerPixel == 32 && layout.masks[0] == 0xFF0000 &&
                         layout.masks[1] == 0x00FF00 && layout.masks[2] == 0x0000FF;
    for (std::int32_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* src =
            file.data() + layout.pixelOffset + static_cast<std::size_t>(y) * layout.rowStride;
        std::uint32_t* out = OutputRow(bitmap, layout, y);
        if (plain32) {
            for (std::int32_t x = 0; x < layout.width; ++x)
                out[x] = ReadU32(src + 4 * static_cast<std::size_t>(x)) & 0xFFFFFF;
            continue;
        }
        for (std::int32_t x = 0; x < layout.width; ++x) {
            const std::uint32_t p = layout.bitsPerPixel == 16
                                        ? ReadU16(src + 2 * static_cast<std::size_t>(x))
                                        : ReadU32(src + 4 * static_cast<std::size_t>(x));
            // Each channel's mask is at most 255, so the lookups stay inside the 256 levels.
            out[x] = (static_cast<std::uint32_t>(red.levels[(p >> red.shift) & red.mask]) << 16) |
                     (static_cast<std::uint32_t>(green.levels[(p >> green.shift) & green.mask]) << 8) |
                     blue.levels[(p >> blue.shift) & blue.mask];
        }
    }
}

// Run-length pictures: pairs of (count, value); a zero count escapes to end of line (0), end of
// picture (1), a jump (2, dx, dy) or a run of literal pixels (3 or more). Rows go bottom-up.
BmpError DecodeRle(std::span<const std::uint8_t> file, const Layout& layout, DecodedBitmap& bitmap) {
    const Palette palette = ReadPalette(file, layout);
    const bool four = layout.compression == kRle4;
    const std::uint32_t count = layout.paletteCount;
    const std::uint8_t* data = file.data();
    const std::size_t end = file.size();
    const std::int64_t width = layout.width;
    const std::int64_t height = layout.height;
    // Pixels that jumps or early ends of line or picture pass over keep this colour. The palette
    // has at least one entry here, since a count of 0 was replaced by the full size.
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), palette[0]);

    // pos never passes end: each advance follows a check that the bytes are there. The unsigned
    // end - pos therefore cannot wrap.
    std::size_t pos = layout.pixelOffset;
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Checks the index but not the position; callers make sure first that the whole run fits in
    // the row.
    auto put = [&](std::uint32_t* row, std::uint32_t index) {
        if (index >= count)
            return false;
        row[x++] = palette[index];
        return true;
    };
    // Only the end-of-picture code ends this with success. A stream that runs out without it is
    // Truncated, even if every row was painted.
    while (true) {
        if (end - pos < 2)
            return BmpError::Truncated;
        const std::uint32_t first = data[pos];
        const std::uint32_t second = data[pos + 1];
        pos += 2;
        if (first > 0) {
            // y may equal the height after the last end of line or a jump, so it is tested before
            // a row is taken. Runs do not wrap: one that crosses the right edge is an error.
            if (y >= height || x + first > width)
                return BmpError::BadRle;
            std::uint32_t* row = OutputRow(bitmap, layout, static_cast<std::int32_t>(y));
            for (std::uint32_t i = 0; i < first; ++i) {
                // At 4 bits the value byte holds two indexes used in turn, high half first: count
                // 5 with value 0x12 paints 1 2 1 2 1.
                const std::uint32_t index = four ? ((i & 1) ? second & 0xF : second >> 4) : second;
                if (!put(row, index))
                    return BmpError::BadPalette;
            }
        } else if (second == 0) {
            x = 0;
            // Reaching the height is fine, as the last row may have its own end of line before the
            // end of picture.
            if (++y > height)
                return BmpError::BadRle;
        } else if (second == 1) {
            return BmpError::None;
        } else if (second == 2) {
            if (end - pos < 2)
                return BmpError::Truncated;
            // The jump is relative to the current position and moves only right and on to later
            // file rows. Landing just past the last column or row is accepted, since painting
            // there is refused later.
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            if (x > width || y > height)
                return BmpError::BadRle;
        } else {
            // Literal data is padded to an even number of bytes. Five 4-bit pixels take 3 bytes
            // and so occupy 4; the pad must be present and is skipped with them.
            const std::size_t bytes = four ? (second + 1) / 2 : second;
            const std::size_t padded = bytes + (bytes & 1);
            if (end - pos < padded)
                return BmpError::Truncated;
            if (y >= height || x + second > width)
                return BmpError::BadRle;
            std::uint32_t* row = OutputRow(bitmap, layout, static_cast<std::int32_t>(y));
            for (std::uint32_t i = 0; i < second; ++i) {
                const std::uint32_t byte = data[pos + (four ? i / 2 : i)];
                const std::uint32_t index = four ? ((i & 1) ? byte & 0xF : byte >> 4) : byte;
                if (!put(row, index))
                    return BmpError::BadPalette;
            }
            pos += padded;
        }
    }
}

// Lets each failure be a single return; callers may pass a null error when they don't need the
// reason.
std::optional<DecodedBitmap> Fail(BmpError* error, BmpError reason) {
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

// The texts are fixed strings that need no freeing. The return after the switch answers for values
// outside the enumeration.
const char* BmpErrorText(BmpError error) {
    switch (error) {
    case BmpError::None:
        return "no error";
    case BmpError::Truncated:
        return "the file is cut short";
    case BmpError::NotBmp:
        return "not a BMP file";
    case BmpError::BadHeader:
        return "its header is damaged";
    case BmpError::BadSize:
        return "its width or height is not a size";
    case BmpError::BadOffset:
        return "its pixels are not where its header says";
    case BmpError::UnsupportedFormat:
        return "a kind of BMP the game does not read";
    case BmpError::BadPalette:
        return "its colours are damaged";
    case BmpError::BadRle:
        return "its run-length pixels are damaged";
    case BmpError::TooLarge:
        return "too large: over 4096 pixels a side, or more than its file can paint";
    }
    return "damaged";
}

// A picture comes back only when it decoded completely; after a failure part-way the pixels
// already painted are discarded. `error` may be null, and is set to None on success, so an old
// value does not linger.
std::optional<DecodedBitmap> DecodeBmp(std::span<const std::uint8_t> file, BmpError* error) {
    Layout layout;
    if (BmpError e = ReadLayout(file, layout); e != BmpError::None)
        return Fail(error, e);

    DecodedBitmap bitmap;
    bitmap.width = layout.width;
    bitmap.height = layout.height;
    // Sized only after ReadLayout has applied its limits, so a damaged header cannot ask for an
    // unbounded allocation.
    bitmap.pixels.resize(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height));

    BmpError result = BmpError::None;
    // Run-length pictures also have 4 or 8 bits per pixel, so they must be picked out before the
    // depth test below would take them.
    if (layout.compression == kRle8 || layout.compression == kRle4)
        result = DecodeRle(file, layout, bitmap);
    else if (layout.bitsPerPixel <= 8)
        result = DecodeIndexed(file, layout, bitmap);
    else if (layout.bitsPerPixel == 24)
        Decode24(file, layout, bitmap);
    else
        DecodeMasked(file, layout, bitmap);
    if (result != BmpError::None)
        return Fail(error, result);
    if (error)
        *error = BmpError::None;
    return bitmap;
}

std::optional<DecodedBitmap> LoadBmpFile(const char* path, BmpError* error) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // A null path is treated like a file that does not open. The handle is closed on every way
    // out, including the early returns.
    std::unique_ptr<std::FILE, Closer> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return Fail(error, BmpError::Truncated);
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return Fail(error, BmpError::Truncated);
    const long size = std::ftell(file.get());
    if (size < 0)
        return Fail(error, BmpError::Truncated);
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileSize)
        return Fail(error, BmpError::TooLarge);
    // Finding the size left the position at the end; without going back the read would get
    // nothing.
    std::rewind(file.get());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A short read is a failure, not a smaller file. An empty file gets through here with zero
    // bytes and is turned down by ReadLayout as Truncated.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return Fail(error, BmpError::Truncated);
    return DecodeBmp(bytes, error);
}

} // namespace platform
