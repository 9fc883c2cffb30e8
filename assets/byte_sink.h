#pragma once
// Little- and big-endian byte packing for the file writers.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

class ByteSink {
  public:
    void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void Le16(std::uint32_t v) { U8(v), U8(v >> 8); }
    void Le32(std::uint32_t v) { Le16(v), Le16(v >> 16); }
    void Be16(std::uint32_t v) { U8(v >> 8), U8(v); }
    void Be32(std::uint32_t v) { Be16(v >> 16), Be16(v); }
    void Tag(std::string_view fourLetters) {
        for (char c : fourLetters)
            U8(static_cast<std::uint8_t>(c));
    }
    void Append(const std::vector<std::uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Writes the bytes, creating the folders on the way; throws on failure.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
