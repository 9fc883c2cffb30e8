#pragma once
#include <filesystem>

// The title theme and the four play tunes, each a loop of whole bars.
void WriteTitleTheme(const std::filesystem::path& path);
void WritePilotTune(const std::filesystem::path& path);
void WriteSkyTune(const std::filesystem::path& path);
void WriteGuitarTune(const std::filesystem::path& path);
void WriteSecondSkyTune(const std::filesystem::path& path);
