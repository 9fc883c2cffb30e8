#pragma once
// WAV files written by the tests themselves, in a fresh temporary folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct WavLayout {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::int32_t blockAlign = -1; // -1: channels * bits / 8
    std::int64_t statedSize = -1; // -1: the real number of sample bytes
    const char* tags[4] = {"RIFF", "WAVE", "fmt ", "data"};
    std::vector<std::uint8_t> before;  // whole chunks written before the fmt chunk
    std::uint32_t formatExtra = 0;     // bytes the fmt chunk holds past its 16
    std::vector<std::uint8_t> between; // whole chunks written between fmt and data
};

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline std::vector<std::uint8_t> WavBytes(const WavLayout& s, const std::vector<std::uint8_t>& samples) {
    std::vector<std::uint8_t> out;
    const std::uint16_t align =
        static_cast<std::uint16_t>(s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8);
    const auto size = static_cast<std::uint32_t>(
        s.statedSize >= 0 ? s.statedSize : static_cast<std::int64_t>(samples.size()));
    out.insert(out.end(), s.tags[0], s.tags[0] + 4);
    Put32(out, static_cast<std::uint32_t>(36 + s.before.size() + s.formatExtra + s.between.size()) + size);
    out.insert(out.end(), s.tags[1], s.tags[1] + 4);
    out.insert(out.end(), s.before.begin(), s.before.end());
    out.insert(out.end(), s.tags[2], s.tags[2] + 4);
    Put32(out, 16 + s.formatExtra);
    Put16(out, s.formatTag);
    Put16(out, s.channels);
    Put32(out, s.rate);
    Put32(out, s.rate * align);
    Put16(out, align);
    Put16(out, s.bits);
    out.insert(out.end(), s.formatExtra, 0);
    out.insert(out.end(), s.between.begin(), s.between.end());
    out.insert(out.end(), s.tags[3], s.tags[3] + 4);
    Put32(out, size);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// One chunk with its header and, for an odd size, its pad byte.
inline std::vector<std::uint8_t> Chunk(const char* tag, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out(tag, tag + 4);
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 16-bit little-endian samples to bytes.
inline std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& values) {
    std::vector<std::uint8_t> out;
    for (std::int16_t v : values) {
        Put16(out, static_cast<std::uint16_t>(v));
    }
    return out;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "v2audioXXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};
