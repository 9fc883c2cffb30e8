#pragma once
// The headless audio device: the mix is rendered into memory as the current
// clock advances, at the output rate, from the moment the output opened. Every
// lock of the output first renders what is due, so a change (an effect
// started, a song stopped) takes effect at the sample of its clock time.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/services/audio_device.h"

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

// A memory device, with no audio rendered yet. One lives at a time: the
// functions below read it.
std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioOptions& options = {});

// For a test of the sound services alone: a memory device made and installed
// as the output's device, then removed again.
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
