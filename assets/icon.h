#pragma once
// The program's icon for the desktop's menus: the game's plane over a sky
// tile, as hicolor PNGs and a scalable SVG.
#include <filesystem>

// Writes FOLDER/hicolor/NxN/apps/velmora2.png for every size the desktop
// asks for and FOLDER/hicolor/scalable/apps/velmora2.svg.
void WriteIcons(const std::filesystem::path& folder);
