#pragma once
// The real audio output: one SDL audio device, 16-bit stereo at 44.1 or 48 kHz
// with a device buffer of 512 frames, fed by the mixer on SDL's audio thread.
// Sound buffers are converted with SDL's own converter.
#include <memory>

#include "platform/services/audio_device.h"

namespace platform::sdl {

// The SDL device for the output; it opens when the output is first used.
std::unique_ptr<AudioDevice> CreateAudioDevice();

} // namespace platform::sdl
