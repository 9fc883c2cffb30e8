// No libpng is built for Windows: the PNG is written with stored deflate
// blocks, which every reader takes and which need no compressor.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/headless/png_file.h"

namespace platform::headless {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The table-driven CRC-32 that PNG uses, with the bits reflected. Inverting on entry and on return
// lets a result be passed back in as crc to continue over more data; a fresh sum starts from 0.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// PNG stores its numbers high byte first: 800 becomes 00 00 03 20.
void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
    // The length counts the data alone, without the type or the checksum.
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, hence the start taken after it.
    PutBig32(out, Crc32(0, out.data() + start, out.size() - start));
}

// The zlib stream of the filtered rows (filter 0 on each) in stored blocks.
std::vector<std::uint8_t> StoredZlib(std::int32_t width, std::int32_t height,
                                     const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> raw;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // One filter byte precedes each row, so a row 800 pixels wide takes 2401 bytes.
    raw.reserve((rowBytes + 1) * height);
    for (std::int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    // The zlib header: deflate with a 32 KB window and no preset dictionary.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // A stored block's length field has 16 bits. A picture of 800 by 600 makes 1,440,600 raw
    // bytes: 21 full blocks and a last one of 64,365.
    constexpr std::size_t kMostStored = 65535;
    std::size_t at = 0;
    // Runs at least once, so even empty input gets the final block that deflate requires.
    do {
        const std::size_t n = std::min(kMostStored, raw.size() - at);
        // The low bit marks the last block, and the two type bits above it are zero for "stored".
        z.push_back(at + n == raw.size() ? 1 : 0);
        // The length goes low byte first, followed by its complement, which readers check.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 over the raw bytes, not the blocks. Unlike the block lengths, it is written high
    // byte first.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);
    return z;
}
} // namespace

// The whole file is built in memory before the path is opened, so the disk is touched only once
// the picture is complete.
bool WriteRgbPng(const char* path, std::int32_t width, std::int32_t height,
                 const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(width, height, rgb));
    PutChunk(png, "IEND", {});
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    // False when the file cannot be opened, takes fewer bytes than given, or fails to flush.
    return file && std::fwrite(png.data(), 1, png.size(), file.get()) == png.size() &&
           std::fflush(file.get()) == 0;
}

} // namespace platform::headless
