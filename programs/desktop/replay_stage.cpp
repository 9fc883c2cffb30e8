/*
 * Stands in for the desktop's input backend while a recording plays. Scripted keys collect in
 * `keys_`, which the game reads as its keyboard, while mouse capture still goes to the backend
 * that was installed before. TurnStarted holds each turn back until its time on the real clock.
 */
#include "programs/desktop/replay_stage.h"

#include <algorithm>
#include <thread>

#include "platform/sdl/sdl_desktop.h"

namespace desktop {

ReplayStage::ReplayStage() : desktop_(&platform::CurrentInputBackend()) {
    platform::SetInputBackend(this);
}

ReplayStage::~ReplayStage() {
    // The earlier backend must outlive the stage, which keeps a bare pointer to it.
    platform::SetInputBackend(desktop_);
}

void ReplayStage::Pump(bool wait) {
    EndIfAsked();
    if (pump_) {
        pump_(wait);
    }
}

void ReplayStage::HoldKey(int keyCode, bool held) {
    if (keyCode >= 0 && keyCode < 256) {
        keys_[static_cast<std::size_t>(keyCode)] = held ? 0x80 : 0x00;
    }
}

void ReplayStage::MouseCaptured(platform::WindowHandle window, bool captured) {
    desktop_->MouseCaptured(window, captured);
}

void ReplayStage::EndIfAsked() {
    if (endRequested_ && !ended_ && onEnd_) {
        // Set before the callback runs, so a Pump call from inside it cannot start it again.
        ended_ = true;
        onEnd_();
    }
}

void ReplayStage::TurnStarted(const platform::VirtualClock& clock) {
    // Turns keep to the recording's clock from the first one on; start-up took
    // its own time. A turn that comes late runs at once and the next catch up.
    using std::chrono::steady_clock;
    const auto elapsed = std::chrono::microseconds(clock.ElapsedMicroseconds());
    if (!paced_) {
        paced_ = true;
        // Makes the first turn due at once: if it comes at 2 s of virtual time, a turn at 2.05 s
        // is due 50 ms later.
        origin_ = steady_clock::now() - std::chrono::duration_cast<steady_clock::duration>(elapsed);
    }
    const auto due = origin_ + std::chrono::duration_cast<steady_clock::duration>(elapsed);
    for (;;) {
        platform::sdl::PollDemoEvents();
        const auto now = steady_clock::now();
        if (endRequested_ || now >= due) {
            break;
        }
        // Sleeps 5 ms at most, so events are polled during a long wait and a request to end is
        // noticed soon.
        std::this_thread::sleep_for(
            std::min<steady_clock::duration>(due - now, std::chrono::milliseconds(5)));
    }
    EndIfAsked();
}

} // namespace desktop
