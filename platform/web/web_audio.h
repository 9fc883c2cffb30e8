#pragma once
// The audio output in the page: the shared mixer renders on the game's own
// thread, a little ahead, and the page hands each block to an AudioWorklet
// that plays it. Browsers start sound only after the player has done
// something, so the worklet starts at the first key press; until then
// nothing is mixed and the songs and effects wait where they are.
#include <memory>

#include "platform/services/audio_device.h"

namespace platform::web {

// The page's output as the audio device. One at a time.
std::unique_ptr<AudioDevice> CreateAudioDevice();

// Mixes what the worklet needs to stay a short way ahead. The display and
// the desktop call it while the game waits for the next frame or message.
void PumpAudio();

} // namespace platform::web
