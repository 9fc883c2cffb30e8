#pragma once
// A screenshot's file: 8-bit RGB rows, top first, written as a PNG. With
// libpng where the system has it (png_file_posix.cpp), else with stored
// (uncompressed) deflate blocks of our own (png_file_windows.cpp).
#include <cstdint>
#include <vector>

namespace platform::headless {

bool WriteRgbPng(const char* path, std::int32_t width, std::int32_t height,
                 const std::vector<std::uint8_t>& rgb);

} // namespace platform::headless
