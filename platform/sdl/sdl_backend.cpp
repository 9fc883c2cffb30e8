#include "platform/sdl/sdl_backend.h"

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sound/song_recordings.h"

namespace platform::sdl {

std::unique_ptr<SdlBackend> SdlBackend::Open(const BackendOptions& options) {
    std::unique_ptr<SdlBackend> backend(new SdlBackend());
    backend->soundFontDirectory_ = options.soundFontDirectory;
    backend->musicDirectory_ = options.musicDirectory;
    backend->boxes_ = CreateMessageBoxes();
    backend->desktop_ = OpenDesktop(options.desktop);
    if (backend->desktop_ == nullptr) {
        return nullptr;
    }
    backend->display_ = std::make_unique<SdlDisplay>();
    backend->audio_ = CreateAudioDevice();
    return backend;
}

// The parts go in the reverse order of their making: the audio device and the
// display before the desktop whose window they use.
SdlBackend::~SdlBackend() {
    audio_.reset();
    display_.reset();
    desktop_.reset();
    boxes_.reset();
}

Backend SdlBackend::Contract() const {
    return Backend{
        .desktop = desktop_.get(),
        .keyboard = desktop_.get(),
        .display = display_.get(),
        .audio = audio_.get(),
        .musicSynth = RecordingsFirst(musicDirectory_, FluidSynthFactory(soundFontDirectory_)),
        .messageBoxes = boxes_.get(),
    };
}

} // namespace platform::sdl
