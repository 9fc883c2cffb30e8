// The C runtime has no pwrite: a seek and a write do the same for the one
// thread that writes a recording. The path is the player's, in UTF-8.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "tools/sim/recording_file.h"

namespace sim {

int CreateRecordingFile(const std::string& path) {
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    return ::_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

std::int64_t WriteRecordingAt(int file, const void* data, std::size_t size, std::int64_t offset) {
    if (::_lseeki64(file, offset, SEEK_SET) < 0) {
        return -1;
    }
    return ::_write(file, data, static_cast<unsigned>(size));
}

void CloseRecordingFile(int file) {
    ::_close(file);
}

} // namespace sim
