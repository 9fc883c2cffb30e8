#include "programs/desktop/replay_stage.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/sdl_desktop.h"

namespace platform::sdl {

ReplayStage::ReplayStage() : desktop_(&CurrentInputBackend()) {
    SetInputBackend(this);
}

ReplayStage::~ReplayStage() {
    SetInputBackend(desktop_);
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

void ReplayStage::MouseCaptured(WindowHandle window, bool captured) {
    desktop_->MouseCaptured(window, captured);
}

void ReplayStage::EndIfAsked() {
    if (endRequested_ && !ended_ && onEnd_) {
        ended_ = true;
        onEnd_();
    }
}

void ReplayStage::TurnStarted(const VirtualClock& clock) {
    // Turns keep to the recording's clock from the first one on; start-up took
    // its own time. A turn that comes late runs at once and the next catch up.
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t elapsedUs = clock.ElapsedMicroseconds();
    const std::uint64_t elapsedTicks =
        elapsedUs / 1'000'000 * frequency + elapsedUs % 1'000'000 * frequency / 1'000'000;
    if (!paced_) {
        paced_ = true;
        originTicks_ = SDL_GetPerformanceCounter() - elapsedTicks;
    }
    const std::uint64_t due = originTicks_ + elapsedTicks;
    for (;;) {
        PollDemoEvents();
        const std::uint64_t now = SDL_GetPerformanceCounter();
        if (endRequested_ || now >= due) {
            break;
        }
        const std::uint64_t waitMs = (due - now) * 1000 / frequency;
        SDL_Delay(static_cast<Uint32>(std::clamp<std::uint64_t>(waitMs, 0, 5)));
    }
    EndIfAsked();
}

} // namespace platform::sdl
