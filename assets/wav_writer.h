#pragma once
#include <filesystem>
#include <vector>

inline constexpr int kSampleRate = 44100;

// Mono 16-bit PCM with the canonical 44-byte header; samples in -1..1.
void WriteWav(const std::filesystem::path& path, const std::vector<double>& samples);
