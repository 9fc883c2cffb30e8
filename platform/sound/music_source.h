#pragma once
// What the mixer reads besides the effect buffers: the music.
#include <cstdint>

namespace platform {

// A stream mixed in with the effects: the music performance.
class MusicSource {
  public:
    virtual ~MusicSource() = default;
    // Adds `frames` frames of interleaved stereo (L, R) into `mix`, full scale
    // +-1.0. Runs on the audio thread with the output locked.
    virtual void RenderMusic(float* mix, int frames, int sampleRate) = 0;
    // Moves the stream on by `frames` frames that nobody will hear, as
    // rendering them would. By default they are rendered and thrown away.
    virtual void SkipMusic(std::uint64_t frames, int sampleRate);
};

} // namespace platform
