/*
 * Builds the complete bitmap in a ByteSink, a 14-byte file header, a 40-byte info header and then
 * the pixels, and only then writes it to disk in one go.
 */
#include "bmp_writer.h"

#include "byte_sink.h"

void WriteBmp(const std::filesystem::path& path, const Picture& picture) {
    constexpr std::uint32_t kHeaderBytes = 14 + 40;
    constexpr std::uint32_t kPixelsPerMetre = 2835; // 72 dpi
    // Bitmap rows are padded to a multiple of four bytes: 18 pixels take 54 bytes, 54 + 3 = 57
    // rounds down to 56, so two zero bytes follow.
    const std::uint32_t stride = (static_cast<std::uint32_t>(picture.width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(picture.height);

    ByteSink out;
    out.Tag("BM");
    out.Le32(kHeaderBytes + imageBytes);
    out.Le32(0);
    out.Le32(kHeaderBytes);
    out.Le32(40);
    out.Le32(static_cast<std::uint32_t>(picture.width));
    out.Le32(static_cast<std::uint32_t>(picture.height)); // positive: bottom-up
    out.Le16(1);
    out.Le16(24);
    out.Le32(0); // no compression
    out.Le32(imageBytes);
    out.Le32(kPixelsPerMetre);
    out.Le32(kPixelsPerMetre);
    out.Le32(0);
    out.Le32(0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            // Bitmaps store each pixel blue first.
            out.U8(c.b), out.U8(c.g), out.U8(c.r);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(picture.width) * 3; pad < stride; ++pad)
            out.U8(0);
    }
    WriteFileBytes(path, out.bytes());
}
