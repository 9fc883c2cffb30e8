#pragma once
// What the sound and music services did that a listener (the scenario runner,
// a test) wants to know: an effect buffer started or was cut off, a song
// started, the music stopped. Buffers and segments are numbered in the order
// they were created, counting from 0 since the last reset.
#include <functional>

namespace platform {

enum class AudioEventKind { SoundStart, SoundStop, SongStart, MusicStop };

struct AudioEvent {
    AudioEventKind kind;
    int index; // buffer or segment number; -1 for MusicStop
};

using AudioEventListener = std::function<void(const AudioEvent&)>;

// Called on the game thread only.
void SetAudioEventListener(AudioEventListener listener);
void ReportAudioEvent(AudioEventKind kind, int index);

} // namespace platform
