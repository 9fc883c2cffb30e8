#include "audio/wave_file.h"

#include <bit>
#include <cstring>

#include "platform/services/file_mapping.h"

static_assert(std::endian::native == std::endian::little, "the format record is read in place");

namespace {
constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kFormatOffset = 20;
constexpr std::uint32_t kDataSizeOffset = 40;
constexpr std::uint32_t kFirstChunk = 12;
constexpr std::uint32_t kFormatBytes = sizeof(platform::WaveFormat);

std::uint32_t Read32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool Tagged(const std::uint8_t* at, const char* tag) {
    return std::memcmp(at, tag, 4) == 0;
}

struct Chunks {
    std::uint32_t formatAt = kFormatOffset;
    std::uint32_t dataAt = kHeaderBytes;
    std::uint32_t dataSize = 0;
};

// Sound editors put other chunks (a "LIST" of names, a "fact") around the two
// we need, so a RIFF file is walked chunk by chunk. Anything that is not such a
// file with a format record before its samples keeps the fixed 44-byte layout.
Chunks FindChunks(const std::uint8_t* view, std::uint32_t length) {
    Chunks fixed;
    fixed.dataSize = Read32(view + kDataSizeOffset);
    if (!Tagged(view, "RIFF") || !Tagged(view + 8, "WAVE")) {
        return fixed;
    }
    Chunks found;
    bool haveFormat = false;
    std::uint64_t at = kFirstChunk;
    while (at + 8 <= length) {
        const std::uint32_t size = Read32(view + at + 4);
        const auto body = static_cast<std::uint32_t>(at + 8);
        if (Tagged(view + at, "fmt ") && size >= 16 && std::uint64_t{body} + kFormatBytes <= length) {
            found.formatAt = body;
            haveFormat = true;
        } else if (Tagged(view + at, "data")) {
            if (!haveFormat) {
                return fixed;
            }
            found.dataAt = body;
            found.dataSize = size;
            return found;
        }
        at += 8 + std::uint64_t{size} + (size & 1);
    }
    return fixed;
}
} // namespace

WaveFile::WaveFile()
    : view(nullptr), format(nullptr), position(0), dataSize(0), dataStart(0), alignedFormat{} {}

WaveFile::~WaveFile() {
    Close();
}

bool WaveFile::Open(const char* path) {
    Close();
    platform::Handle file = platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                  nullptr, platform::OPEN_EXISTING, 0, nullptr);
    if (file == platform::INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::uint32_t length = platform::GetFileSize(file, nullptr);
    // A file too short for its header would send the header reads past the view.
    if (length < kHeaderBytes) {
        platform::CloseHandle(file);
        return false;
    }
    platform::Handle mapping =
        platform::CreateFileMappingA(file, nullptr, platform::PAGE_READONLY, 0, length, nullptr);
    platform::CloseHandle(file);
    if (mapping == nullptr) {
        return false;
    }
    view =
        static_cast<const std::uint8_t*>(platform::MapViewOfFile(mapping, platform::FILE_MAP_READ, 0, 0, 0));
    platform::CloseHandle(mapping);
    if (view == nullptr) {
        return false;
    }
    const Chunks chunks = FindChunks(view, length);
    // Chunks are aligned to two bytes only; a record the walk found at an
    // address its fields cannot be read from is copied out first.
    if (chunks.formatAt % alignof(platform::WaveFormat) == 0) {
        format = reinterpret_cast<const platform::WaveFormat*>(view + chunks.formatAt);
    } else {
        std::memcpy(&alignedFormat, view + chunks.formatAt, sizeof alignedFormat);
        format = &alignedFormat;
    }
    dataStart = chunks.dataAt;
    position = dataStart;
    dataSize = chunks.dataSize;
    // A data size beyond the file's end would let Read copy past the view.
    if (dataSize > length - dataStart) {
        dataSize = length - dataStart;
    }
    return true;
}

std::uint32_t WaveFile::Read(void* destination, std::uint32_t n) {
    if (view == nullptr || position == dataSize + dataStart) {
        return 0;
    }
    const std::uint32_t remaining = dataSize + dataStart - position;
    auto* out = static_cast<std::uint8_t*>(destination);
    if (n <= remaining) {
        std::memcpy(out, view + position, n);
        position += n;
        return n;
    }
    std::memcpy(out, view + position, remaining);
    std::memset(out + remaining, format->bitsPerSample == 8 ? 0x80 : 0x00, n - remaining);
    position += remaining;
    return remaining;
}

std::uint32_t WaveFile::GetSize() const {
    return view != nullptr ? dataSize : 0;
}

const platform::WaveFormat* WaveFile::GetFormat() const {
    return format;
}

void WaveFile::Reset() {
    if (view != nullptr) {
        position = dataStart;
    }
}

void WaveFile::Close() {
    if (view != nullptr) {
        platform::UnmapViewOfFile(view);
    }
    view = nullptr;
    format = nullptr;
    position = 0;
    dataSize = 0;
    dataStart = 0;
}
