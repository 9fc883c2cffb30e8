#include "tools/sim/services.h"

#include <cstdio>

#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_message_box.h"

namespace sim {

void InstallServices(ServiceHooks hooks) {
    // Boxes in a scripted run are recorded, never shown: nobody is there to close them.
    platform::headless::InstallMessageBoxes().SetListener(
        [onBox = std::move(hooks.messageBox)](const platform::headless::RecordedBox& box) {
            if (onBox) {
                onBox(box.title.c_str(), box.text.c_str());
            }
        });
    platform::SetAudioEventListener(std::move(hooks.audio));
    platform::headless::InstallDisplay();
    // Nobody listens to a scripted run: its sound is not kept.
    platform::headless::InstallAudio({.keepsAudio = false});
}

void UninstallServices() {
    platform::headless::UninstallAudio();
    platform::headless::UninstallDisplay();
    platform::SetAudioEventListener(nullptr);
    platform::headless::UninstallMessageBoxes();
}

void AdvanceAudio() {
    platform::headless::RenderAudioUntilNow();
}

void WriteScreenshot(const std::string& path) {
    const auto* display = platform::headless::InstalledDisplay();
    if (display == nullptr || !display->WriteScreenshotPng(path.c_str())) {
        std::fprintf(stderr, "velmora2-sim: cannot write %s\n", path.c_str());
    }
}

} // namespace sim
