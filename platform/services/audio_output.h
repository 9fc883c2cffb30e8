#pragma once
// The one audio output that effects and music share. The mixer renders every
// playing effect buffer plus the music source into it, on the audio thread.
// Backends: an SDL audio device, or the headless device that renders into
// memory as the virtual clock advances.
#include <cstdint>

#include "platform/sound/music_source.h"

namespace platform {

// Opens the output on first use (reference counted); false when no device opens.
bool AcquireAudioOutput();
void ReleaseAudioOutput();
bool AudioOutputOpen();
int AudioOutputSampleRate();   // frames per second of the open output
int AudioOutputBufferFrames(); // frames per device buffer

// Installs (or with nullptr removes) the music stream; takes the output lock itself.
void SetMusicSource(MusicSource* source);

// Holds the output's lock: the audio thread renders nothing while it lives.
// Keep it for short state changes only.
class AudioOutputLock {
  public:
    AudioOutputLock();
    ~AudioOutputLock();
    AudioOutputLock(const AudioOutputLock&) = delete;
    AudioOutputLock& operator=(const AudioOutputLock&) = delete;
};

} // namespace platform
