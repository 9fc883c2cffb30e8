#pragma once
// Everything a backend provides, on one page. A backend (SDL, headless,
// browser, ...) is one value of `Backend`: it fills the seams it has, and a
// program installs it with `InstalledBackend` for as long as the game runs.
// A seam left empty keeps what is installed there now, at first the built-in
// one: a desktop where nothing happens, a keyboard with no key held, a display
// and an audio device that show and play nothing, boxes on standard error,
// the machine's own clocks, the built-in synthesiser, log.txt in the working
// directory, the debugger channel on standard error when asked for, problems unsaid.
#include <functional>
#include <string>
#include <string_view>

#include "platform/services/audio_device.h"
#include "platform/services/audio_events.h"
#include "platform/services/clock.h"
#include "platform/services/dinput.h"
#include "platform/services/display_output.h"
#include "platform/services/message_box.h"
#include "platform/services/window.h"
#include "platform/sound/synth.h"

namespace platform {

struct Backend {
    WindowBackend* desktop = nullptr;          // windows on a desktop, its events as messages, its size
    InputBackend* keyboard = nullptr;          // which keys are held; the mouse captured or let go
    DisplayOutput* display = nullptr;          // where each flipped picture is shown
    AudioDevice* audio = nullptr;              // the sound device the one mixer plays into
    SynthFactory musicSynth = {};              // the General MIDI synthesiser the songs play through
    MessageBoxBackend* messageBoxes = nullptr; // modal boxes the player closes
    ClockSource* clock = nullptr;              // performance counter, millisecond timers, calendar
    std::string logFolder = {};                // where log.txt is written
    std::function<void(std::string_view)> debugOutput = {}; // the debugger channel's texts
    AudioEventListener audioEvents = {};                 // told of every effect and song started or stopped
    std::function<void(std::string_view)> problems = {}; // a refused file, a failed write, a silent game: why
};

// Installs a backend's seams in order (clock first, the audio device last) and
// on destruction puts the built-in ones back in the reverse order, so nothing
// is left pointing at a backend that is gone. One at a time.
class InstalledBackend {
  public:
    explicit InstalledBackend(Backend backend);
    ~InstalledBackend();
    InstalledBackend(const InstalledBackend&) = delete;
    InstalledBackend& operator=(const InstalledBackend&) = delete;

  private:
    Backend backend_;
};

} // namespace platform
