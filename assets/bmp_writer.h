#pragma once
#include <filesystem>

#include "picture.h"

// A 24-bit, bottom-up, uncompressed Windows bitmap.
void WriteBmp(const std::filesystem::path& path, const Picture& picture);
