/*
 * Creates the page's services and lends them out as one Backend.
 */
#include "platform/web/web_backend.h"

#include "platform/web/web_audio.h"
#include "platform/web/web_message_box.h"
#include "platform/web/web_music.h"

namespace platform::web {

WebBackend::WebBackend()
    : boxes_(CreateMessageBoxes()), desktop_(CreateDesktop()), audio_(CreateAudioDevice()) {}

Backend WebBackend::Contract() {
    // The pointers are borrowed, so this object must outlive their use. One desktop object serves
    // both window and keyboard.
    return Backend{
        .desktop = desktop_.get(),
        .keyboard = desktop_.get(),
        .display = &display_,
        .audio = audio_.get(),
        .musicSynth = RecordedMusicFactory(),
        .messageBoxes = boxes_.get(),
        .clock = &clock_,
    };
}

} // namespace platform::web
