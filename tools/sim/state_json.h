#pragma once
#include <string>

namespace sim {
// Writes the game state the scenario tests read. False, with the reason, when
// the file cannot be written whole (a full disk); no partial file is left.
bool WriteStateJson(const std::string& path, std::string* reason = nullptr);
} // namespace sim
