#pragma once
// The headless audio device: the mix is rendered into memory as the current
// clock advances, at the output rate, from the moment the output opened. Every
// lock of the output first renders what is due, so a change (an effect
// started, a song stopped) takes effect at the sample of its clock time.
#include <cstdint>
#include <vector>

namespace platform::headless {

struct AudioOptions {
    int sampleRate = 44100;
    int bufferFrames = 512;
    bool opens = true; // false: a machine without a sound device
    // false: the mix is rendered and thrown away, and of a stretch longer than
    // a quarter second only the last quarter second is rendered, the rest
    // skipped: for a machine whose sound nobody reads.
    bool keepsAudio = true;
};

// Installs the memory device as the output's device, with no audio rendered yet.
void InstallAudio(const AudioOptions& options = {});
void UninstallAudio();

// Renders the mix up to the current clock reading.
void RenderAudioUntilNow();

// Everything rendered since the device opened (or since the last take or
// clear), interleaved stereo 16-bit; nothing when it keeps no audio.
const std::vector<std::int16_t>& RenderedAudio();
std::vector<std::int16_t> TakeRenderedAudio();
void ClearRenderedAudio();
// Frames rendered since the device opened, cleared and skipped ones included.
std::uint64_t RenderedFrames();

} // namespace platform::headless
