/*
 * Replaces a file with one buffer of bytes; a failed open leaves the stream failed, so the check
 * after the write catches it too.
 */
#include "byte_sink.h"

#include <fstream>
#include <stdexcept>

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
