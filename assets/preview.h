#pragma once
// Pictures for people, not for the game: every bitmap on a dark and a light
// ground, and a few screens put together the way the game shows them.
#include <filesystem>
#include <string>
#include <vector>

#include "picture.h"

struct NamedPicture {
    std::string path; // relative to the run folder
    Picture picture;
    int frameWidth;
};

void WritePreviews(const std::filesystem::path& folder, const std::vector<NamedPicture>& pictures);
