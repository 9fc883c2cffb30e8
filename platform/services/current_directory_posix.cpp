/*
 * Fetches the working directory into a growing string, then copies it out if the caller's buffer
 * is large enough.
 */
#include "platform/services/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

std::uint32_t GetCurrentDirectoryA(std::uint32_t size, char* buffer) {
    std::string path(256, '\0');
    while (::getcwd(path.data(), path.size()) == nullptr) {
        // Only ERANGE, a buffer too small, is worth another try; doubling from 256 bytes ends at 2
        // MiB.
        if (errno != ERANGE || path.size() > (1u << 20)) {
            return 0;
        }
        path.resize(path.size() * 2);
    }
    const auto length = std::strlen(path.c_str());
    // For "/games", size 6 returns 7 and size 7 returns 6.
    if (buffer == nullptr || length + 1 > size) {
        return static_cast<std::uint32_t>(length + 1);
    }
    std::memcpy(buffer, path.c_str(), length + 1);
    return static_cast<std::uint32_t>(length);
}

} // namespace platform
