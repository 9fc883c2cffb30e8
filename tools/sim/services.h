#pragma once
// The headless services behind the runner: display, message boxes, audio.
#include <functional>
#include <string>

#include "platform/services/audio_events.h"

namespace sim {

struct ServiceHooks {
    std::function<void(const char* title, const char* text)> messageBox;
    std::function<void(const platform::AudioEvent&)> audio;
};

void InstallServices(ServiceHooks hooks);
void UninstallServices();
// Renders the mix up to the virtual clock's present reading.
void AdvanceAudio();
// Writes what the last flip put on the screen as an 800 x 600 RGB PNG.
void WriteScreenshot(const std::string& path);

} // namespace sim
