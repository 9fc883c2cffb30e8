#pragma once
// The system's part of writing a recording into the file the recorder has
// claimed: emptied before the first line, then written at given offsets. One
// file per system (recording_file_posix.cpp, recording_file_windows.cpp).
#include <cstddef>
#include <cstdint>

namespace sim {

// False with errno set when the file cannot be emptied.
bool EmptyRecordingFile(int file);
// Bytes written (fewer on a short write), or -1 with errno set.
std::int64_t WriteRecordingAt(int file, const void* data, std::size_t size, std::int64_t offset);

} // namespace sim
