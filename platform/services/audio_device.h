#pragma once
// The device behind the shared audio output: an SDL audio device, or the
// headless device that renders into memory. The output opens the installed
// device on first use and feeds it from the one mixer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound/pcm_format.h"

namespace platform {

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Opens the device and starts pulling the mix through RenderAudioOutput.
    // False when no device opens. On success it tells its rate and buffer size.
    virtual bool Open(int* sampleRate, int* bufferFrames) = 0;
    virtual void Close() = 0;
    // While locked the device renders nothing. Nested locks on one thread are
    // allowed; the device is never closed while locked.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Turns PCM samples into the output's format: interleaved stereo 16-bit at
    // `outputRate`. The default is the platform's own converter.
    virtual bool ConvertPcm(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes,
                            int outputRate, std::vector<std::int16_t>* out);
};

// Installs the device the output opens (nullptr: none, so the output never
// opens). An open output is closed first and its users forgotten.
void SetAudioDevice(AudioDevice* device);

// Converts PCM samples for the open output with its device's converter; false
// when no output is open or the conversion fails.
bool ConvertForOutput(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes,
                      std::vector<std::int16_t>* out);

// Fills `frames` frames of interleaved stereo 16-bit with the current mix.
// Called by the device with its lock held.
void RenderAudioOutput(std::int16_t* out, int frames, int sampleRate);
// As RenderAudioOutput, and the sounds started since the last render alone into
// `early`: `earlyFrames` frames to add to the frames handed out just before
// `out`, for a device that hands the mix out well ahead of playing it. Returns
// whether `early` holds anything. Called by the device with its lock held.
bool RenderAudioOutputWithStarts(std::int16_t* out, int frames, std::int16_t* early, int earlyFrames,
                                 int sampleRate);
// Moves the mix on by `frames` frames without rendering them, for a device
// that nobody listens to: effects run on to their end, the music goes on.
// Called by the device with its lock held.
void SkipAudioOutput(std::uint64_t frames, int sampleRate);

} // namespace platform
