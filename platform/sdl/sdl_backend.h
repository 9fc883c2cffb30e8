#pragma once
// The desktop backend: an SDL window with its keyboard and controllers, the
// SDL display and audio device, SDL's message boxes and the songs' recordings
// (FluidSynth for a song without one), as one value of the backend contract.
#include <memory>
#include <string>

#include "platform/backend/backend.h"
#include "platform/sdl/fluid_synth.h"
#include "platform/sdl/sdl_desktop.h"
#include "platform/sdl/sdl_display.h"

namespace platform::sdl {

struct BackendOptions {
    DesktopOptions desktop;
    std::string soundFontDirectory = kSoundFontDirectory;
    // Where the songs and their recordings are; the game's own folder is the
    // working directory.
    std::string musicDirectory = "MUSIC";
};

class SdlBackend {
  public:
    // nullptr, with the reason on standard error, when SDL's video cannot start.
    static std::unique_ptr<SdlBackend> Open(const BackendOptions& options);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // The seams it fills: everything but the clocks (the machine's own), the
    // log folder (the program's choice) and the listeners.
    Backend Contract() const;

  private:
    SdlBackend() = default;

    std::string soundFontDirectory_;
    std::string musicDirectory_;
    std::unique_ptr<MessageBoxBackend> boxes_;
    std::unique_ptr<SdlDesktop> desktop_;
    std::unique_ptr<SdlDisplay> display_;
    std::unique_ptr<AudioDevice> audio_;
};

} // namespace platform::sdl
