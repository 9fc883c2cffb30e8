// The C runtime has no pwrite: a seek and a write do the same for the one
// thread that writes a recording.
#include <io.h>

#include <cstdio>

#include "tools/sim/recording_file.h"

namespace sim {

bool EmptyRecordingFile(int file) {
    return ::_chsize_s(file, 0) == 0;
}

std::int64_t WriteRecordingAt(int file, const void* data, std::size_t size, std::int64_t offset) {
    if (::_lseeki64(file, offset, SEEK_SET) < 0) {
        return -1;
    }
    return ::_write(file, data, static_cast<unsigned>(size));
}

} // namespace sim
