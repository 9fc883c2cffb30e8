#pragma once
// The sound device on Windows: WASAPI in shared mode, woken by its event,
// and waveOut where WASAPI does not open; both pull the shared mixer through
// RenderAudioOutput on a thread of their own. No device: the game plays silent.
#include <memory>

#include "platform/services/audio_device.h"

namespace platform::windows {

std::unique_ptr<AudioDevice> CreateAudioDevice();

} // namespace platform::windows
