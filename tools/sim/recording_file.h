#pragma once
// The system's part of writing a recording: a file created (or emptied) for
// writing, kept from child processes, and written at given offsets. One file
// per system (recording_file_posix.cpp, recording_file_windows.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// A handle, or -1 with errno set.
int CreateRecordingFile(const std::string& path);
// Bytes written (fewer on a short write), or -1 with errno set.
std::int64_t WriteRecordingAt(int file, const void* data, std::size_t size, std::int64_t offset);
void CloseRecordingFile(int file);

} // namespace sim
