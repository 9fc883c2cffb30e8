#pragma once
// The mixer: every playing voice and the music source summed in float, led
// through the limiter and turned into 16 bits. The shared audio output owns the
// one mixer that the device plays; a benchmark may run one of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound/limiter.h"
#include "platform/sound/music_source.h"

namespace platform {

// One sound buffer's samples in the output format (interleaved stereo 16-bit at
// the output rate) and where it is. Changed only under the output lock.
struct MixerVoice {
    std::vector<std::int16_t> samples;
    std::size_t frame = 0; // next frame to mix
    bool playing = false;  // back to false, at frame 0, after the last frame
    bool started = false;  // set by whoever starts it; the next Render clears it
};

class Mixer {
  public:
    // The voice list grows here, never while rendering.
    void AddVoice(MixerVoice* voice);
    void RemoveVoice(MixerVoice* voice);
    void SetMusic(MusicSource* source) { music_ = source; }
    MusicSource* Music() const { return music_; }

    // Writes `frames` frames of the mix, kLimiterDelayFrames behind what the
    // voices and the music are at; allocates nothing.
    void Render(std::int16_t* out, int frames, int sampleRate);
    // For an output that hands the mix out well ahead of playing it: renders
    // as Render does, and also writes the voices started since the last render
    // alone into `early`, whose `earlyFrames` frames are to be added to the
    // frames handed out just before `out`. Such a voice then starts that much
    // sooner and goes on seamlessly in `out` (`frames` must be at least
    // kLimiterDelayFrames). Returns whether `early` holds anything.
    bool RenderWithStarts(std::int16_t* out, int frames, std::int16_t* early, int earlyFrames,
                          int sampleRate);
    // Moves the voices and the music on by `frames` frames as rendering them
    // would, without mixing; the limiter starts afresh after the gap.
    void Skip(std::uint64_t frames, int sampleRate);
    // Empties the limiter's delay line, for an output that opens afresh.
    void ResetLimiter() { limiter_.Reset(); }

  private:
    // Adds `frames` frames of the playing voices (only the newly started ones
    // when `startedOnly`) to `mix`, moving them on.
    void MixVoices(float* mix, int frames, bool startedOnly);

    std::vector<MixerVoice*> voices_;
    MusicSource* music_ = nullptr;
    Limiter limiter_;
};

// The shared output's mixer. Its voices and music change only under the output lock.
Mixer& OutputMixer();

} // namespace platform
