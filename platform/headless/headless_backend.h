#pragma once
// The headless machine as one backend: a desktop with its keyboard, a
// display, message boxes and an audio device, all in memory. The clock is the
// caller's (a virtual one it moves), and so is what listens to the sound.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_message_box.h"

namespace platform::headless {

class HeadlessBackend {
  public:
    explicit HeadlessBackend(const AudioOptions& audio = {}) : audio_(CreateAudioDevice(audio)) {}
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // Desktop, keyboard, display, audio device, message boxes and the
    // problems said, kept in order; the rest empty.
    Backend Contract() {
        return Backend{
            .desktop = &desktop_,
            .keyboard = &desktop_,
            .display = &display_,
            .audio = audio_.get(),
            .messageBoxes = &boxes_,
            .problems = [this](std::string_view line) { problems_.emplace_back(line); },
        };
    }

    HeadlessDesktop& Desktop() { return desktop_; }
    HeadlessDisplay& Display() { return display_; }
    HeadlessMessageBoxes& Boxes() { return boxes_; }
    const std::vector<std::string>& Problems() const { return problems_; }

  private:
    HeadlessDesktop desktop_;
    HeadlessDisplay display_;
    HeadlessMessageBoxes boxes_;
    std::unique_ptr<AudioDevice> audio_;
    std::vector<std::string> problems_;
};

} // namespace platform::headless
