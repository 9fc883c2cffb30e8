#include "tools/sim/services.h"

#include <cstdio>

#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_display.h"
#include "platform/message_box.h"

namespace sim {

namespace {

// Boxes in a scripted run are recorded, never shown: nobody is there to close them.
class RecordedBoxes final : public platform::MessageBoxBackend {
  public:
    explicit RecordedBoxes(std::function<void(const char*, const char*)> onBox) : onBox_(std::move(onBox)) {}
    int Show(platform::WindowHandle, const char* text, const char* title, std::uint32_t) override {
        if (onBox_) {
            onBox_(title, text);
        }
        return platform::IDOK;
    }

  private:
    std::function<void(const char*, const char*)> onBox_;
};

RecordedBoxes* boxes = nullptr;

} // namespace

void InstallServices(ServiceHooks hooks) {
    boxes = new RecordedBoxes(std::move(hooks.messageBox));
    platform::SetMessageBoxBackend(boxes);
    platform::SetAudioEventListener(std::move(hooks.audio));
    platform::headless::InstallDisplay();
    platform::headless::InstallAudio();
}

void UninstallServices() {
    platform::headless::UninstallAudio();
    platform::headless::UninstallDisplay();
    platform::SetAudioEventListener(nullptr);
    platform::SetMessageBoxBackend(nullptr);
    delete boxes;
    boxes = nullptr;
}

void AdvanceAudio() {
    platform::headless::RenderAudioUntilNow();
    // The runner only reports what started and stopped; the samples are not kept.
    platform::headless::ClearRenderedAudio();
}

void WriteScreenshot(const std::string& path) {
    const auto* display = platform::headless::InstalledDisplay();
    if (display == nullptr || !display->WriteScreenshotPng(path.c_str())) {
        std::fprintf(stderr, "velmora2-sim: cannot write %s\n", path.c_str());
    }
}

} // namespace sim
