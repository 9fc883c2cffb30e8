#pragma once
// A recording played on the desktop for a player to watch: the script's turns
// come at the pace of its clock, its keys are the keyboard the game reads, and
// the player's own keyboard only ends the replay (Esc).
#include <chrono>
#include <functional>
#include <string>

#include "platform/services/dinput.h"
#include "tools/sim/stage.h"

namespace desktop {

class ReplayStage final : public sim::Stage, public platform::InputBackend {
  public:
    // Reads the keys in place of the input backend installed now.
    ReplayStage();
    ~ReplayStage() override;
    ReplayStage(const ReplayStage&) = delete;
    ReplayStage& operator=(const ReplayStage&) = delete;

    // Where the desktop turns its events into messages.
    void Pump(bool wait);
    // The player asked to stop; `onEnd` runs once, at the next turn.
    void RequestEnd() { endRequested_ = true; }
    void SetOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

    void SetPump(std::function<void(bool wait)> pump) override { pump_ = std::move(pump); }
    void HoldKey(int keyCode, bool held) override;
    void TurnStarted(const platform::VirtualClock& clock) override;
    bool WritesFiles() const override { return false; }
    void WriteScreenshot(const std::string&) override {}

    void ReadKeyboard(platform::KeyboardState& keys) override { keys = keys_; }
    void MouseCaptured(platform::WindowHandle window, bool captured) override;

  private:
    void EndIfAsked();

    platform::InputBackend* desktop_;
    std::function<void(bool wait)> pump_;
    std::function<void()> onEnd_;
    platform::KeyboardState keys_{};
    bool endRequested_ = false;
    bool ended_ = false;
    bool paced_ = false;
    std::chrono::steady_clock::time_point origin_; // the real time at virtual time zero
};

} // namespace desktop
