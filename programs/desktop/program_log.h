#pragma once
// What the desktop and Windows programs say about the game's files and log
// on standard error.
#include <string_view>

namespace desktop {

// One line "velmora2: LINE": why a file was refused or the game plays silent.
void SayProblem(std::string_view line);

// With the backend and its log folder installed: claims log.txt and starts it
// afresh; where another game holds it, says so and the game plays without it.
void StartLog();

} // namespace desktop
