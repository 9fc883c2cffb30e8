#pragma once
// The city of brick towers under the plane, and the game's random generator.
#include <cstdint>

inline constexpr int kCityColumns = 20;
inline constexpr int kCityRows = 12;

// Brick type of cell [column][row]; 0 is empty, row 11 stands on the ground.
extern std::int32_t cityGrid[kCityColumns][kCityRows];

// The generator's state; 1 at program start.
extern std::uint32_t cityRandomState;
void SeedCityRandom(std::uint32_t seed);
// A value from 0 to 32767.
std::int32_t NextCityRandom();

// Builds the towers of a new attempt, once it is pending, during play.
void GenerateCity();
