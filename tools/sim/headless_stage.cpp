#include "tools/sim/headless_stage.h"

#include <cstdio>

namespace sim {

// Nobody listens to a scripted run: its sound is not kept.
HeadlessStage::HeadlessStage(ServiceHooks hooks)
    : machine_({.keepsAudio = false}), installed_(Compose(machine_, std::move(hooks))) {}

platform::Backend HeadlessStage::Compose(platform::headless::HeadlessBackend& machine, ServiceHooks hooks) {
    // Boxes in a scripted run are recorded, never shown: nobody is there to close them.
    machine.Boxes().SetListener(
        [onBox = std::move(hooks.messageBox)](const platform::headless::RecordedBox& box) {
            if (onBox) {
                onBox(box.title.c_str(), box.text.c_str());
            }
        });
    platform::Backend backend = machine.Contract();
    backend.audioEvents = std::move(hooks.audio);
    // Said on standard error, as the desktop program says it.
    backend.problems = [](std::string_view line) {
        std::fprintf(stderr, "velmora2-sim: %.*s\n", static_cast<int>(line.size()), line.data());
    };
    return backend;
}

void HeadlessStage::TurnStarted(const platform::VirtualClock&) {
    platform::headless::RenderAudioUntilNow();
}

void HeadlessStage::WriteScreenshot(const std::string& path) {
    if (!machine_.Display().WriteScreenshotPng(path.c_str())) {
        std::fprintf(stderr, "velmora2-sim: cannot write %s\n", path.c_str());
    }
}

} // namespace sim
