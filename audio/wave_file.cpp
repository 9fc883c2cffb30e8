#include "audio/wave_file.h"

#include <bit>
#include <cstring>

#include "platform/file_mapping.h"

static_assert(std::endian::native == std::endian::little, "the format record is read in place");

namespace {
constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kFormatOffset = 20;
constexpr std::uint32_t kDataSizeOffset = 40;
} // namespace

WaveFile::WaveFile() : view(nullptr), format(nullptr), position(0), dataSize(0) {}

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
    format = reinterpret_cast<const platform::WaveFormat*>(view + kFormatOffset);
    position = kHeaderBytes;
    std::memcpy(&dataSize, view + kDataSizeOffset, sizeof dataSize);
    // A data size beyond the file's end would let Read copy past the view.
    if (dataSize > length - kHeaderBytes) {
        dataSize = length - kHeaderBytes;
    }
    return true;
}

std::uint32_t WaveFile::Read(void* destination, std::uint32_t n) {
    if (view == nullptr || position == dataSize + kHeaderBytes) {
        return 0;
    }
    const std::uint32_t remaining = dataSize + kHeaderBytes - position;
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
        position = kHeaderBytes;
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
}
