/*
 * Defines the audio functions that the core calls and turns their requests into text entries in
 * one shared list. Effects and songs are dropped while their switch is 0, but a stop is recorded
 * regardless.
 */
#include "tests/core/audio_recorder.h"

#include "audio/audio_cues.h"

namespace audio_recorder {
namespace {
std::vector<std::string> calls;

// The prefix includes its space, so "effect 12" leaves "12" to parse.
std::vector<int> Values(const std::string& prefix) {
    std::vector<int> values;
    for (const std::string& call : calls) {
        if (call.starts_with(prefix)) {
            values.push_back(std::stoi(call.substr(prefix.size())));
        }
    }
    return values;
}
} // namespace

std::vector<std::string>& Calls() {
    return calls;
}
void Clear() {
    calls.clear();
}
std::vector<int> Effects() {
    return Values("effect ");
}
std::vector<int> Songs() {
    return Values("song ");
}
} // namespace audio_recorder

void PlaySoundEffect() {
    if (soundOn == 0) {
        return;
    }
    audio_recorder::Calls().push_back("effect " + std::to_string(pendingSound));
}

bool PlaySong(int song) {
    if (musicOn == 0) {
        // Muted music still counts as success for the caller.
        return true;
    }
    audio_recorder::Calls().push_back("song " + std::to_string(song));
    return true;
}

void StopMusic() {
    audio_recorder::Calls().push_back("stop");
}

bool InitMusic(platform::WindowHandle) {
    return true;
}
bool InitSound(platform::WindowHandle) {
    return true;
}
void ReleaseMusic() {}
void ReleaseSound() {}
