#pragma once
// The process's working directory as a byte string.
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t MAX_PATH = 260;

// Copies the working directory with its terminating zero into `buffer` of
// `size` bytes and returns its length. When it does not fit, the buffer is left
// as it was and the size it needs (zero included) is returned; 0 on failure.
std::uint32_t GetCurrentDirectoryA(std::uint32_t size, char* buffer);

} // namespace platform
