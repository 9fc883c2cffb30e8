/*
 * Empties and writes a recording through POSIX calls that leave the descriptor's file position
 * alone.
 */
#include <unistd.h>

#include "tools/sim/recording_file.h"

namespace sim {

bool EmptyRecordingFile(int file) {
    return ::ftruncate(file, 0) == 0;
}

std::int64_t WriteRecordingAt(int file, const void* data, std::size_t size, std::int64_t offset) {
    return ::pwrite(file, data, size, offset);
}

} // namespace sim
