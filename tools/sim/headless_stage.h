#pragma once
// The headless machine a script plays on: the headless backend installed, what
// its boxes and sound did told to the runner's hooks.
#include <functional>
#include <string>

#include "platform/backend/backend.h"
#include "platform/headless/headless_backend.h"
#include "tools/sim/stage.h"

namespace sim {

struct ServiceHooks {
    std::function<void(const char* title, const char* text)> messageBox;
    std::function<void(const platform::AudioEvent&)> audio;
};

class HeadlessStage final : public Stage {
  public:
    explicit HeadlessStage(ServiceHooks hooks);
    HeadlessStage(const HeadlessStage&) = delete;
    HeadlessStage& operator=(const HeadlessStage&) = delete;

    void SetPump(std::function<void(bool wait)> pump) override { Desktop().SetPump(std::move(pump)); }
    void HoldKey(int keyCode, bool held) override { Desktop().HoldKey(keyCode, held); }
    // Renders the mix up to the virtual clock's present reading.
    void TurnStarted(const platform::VirtualClock&) override;
    bool WritesFiles() const override { return true; }
    // Writes what the last flip put on the screen as an 800 x 600 RGB PNG.
    void WriteScreenshot(const std::string& path) override;
    platform::headless::HeadlessDesktop& Desktop() { return machine_.Desktop(); }

  private:
    static platform::Backend Compose(platform::headless::HeadlessBackend& machine, ServiceHooks hooks);

    platform::headless::HeadlessBackend machine_;
    platform::InstalledBackend installed_;
};

} // namespace sim
