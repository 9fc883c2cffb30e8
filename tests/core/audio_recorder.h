#pragma once
// Stands in for the audio back ends in the core's tests: remembers, in order,
// which effects and songs the core asked for and when it stopped the music.
#include <string>
#include <vector>

namespace audio_recorder {
// "effect N", "song N" and "stop", in the order the requests got through the
// soundOn and musicOn gates.
std::vector<std::string>& Calls();
void Clear();
std::vector<int> Effects();
std::vector<int> Songs();
} // namespace audio_recorder
