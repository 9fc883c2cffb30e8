#include <fcntl.h>
#include <unistd.h>

#include "tools/sim/recording_file.h"

namespace sim {

int CreateRecordingFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

std::int64_t WriteRecordingAt(int file, const void* data, std::size_t size, std::int64_t offset) {
    return ::pwrite(file, data, size, offset);
}

void CloseRecordingFile(int file) {
    ::close(file);
}

} // namespace sim
