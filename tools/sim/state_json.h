#pragma once
#include <string>

namespace sim {
// Writes the game state the scenario tests read.
void WriteStateJson(const std::string& path);
} // namespace sim
