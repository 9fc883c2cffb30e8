#pragma once
// Decoding of .bmp files into 32-bit pixels, for the bitmap loading of the display.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// A decoded picture: top-down rows, each pixel 0x00RRGGBB.
struct DecodedBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

enum class BmpError {
    None,
    Truncated,
    NotBmp,
    BadHeader,
    BadSize,
    BadOffset,
    UnsupportedFormat,
    BadPalette,
    BadRle,
    TooLarge
};

// Pictures larger than this are refused as TooLarge, however small their file.
inline constexpr std::int32_t kMaxBmpSide = 4096;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 24;

// What went wrong, in a few words for a line on standard error.
const char* BmpErrorText(BmpError error);

// Decodes a whole .bmp file held in memory; nullopt (and the reason) for anything malformed.
std::optional<DecodedBitmap> DecodeBmp(std::span<const std::uint8_t> file, BmpError* error = nullptr);

// Reads a file and decodes it; a file that cannot be opened or read counts as Truncated.
std::optional<DecodedBitmap> LoadBmpFile(const char* path, BmpError* error = nullptr);

} // namespace platform
