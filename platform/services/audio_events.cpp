/*
 * Keeps one listener for the whole process and calls it directly from ReportAudioEvent; with no
 * listener set, events are dropped.
 */
#include "platform/services/audio_events.h"

namespace platform {

namespace {
AudioEventListener& Listener() {
    static AudioEventListener listener;
    return listener;
}
} // namespace

void SetAudioEventListener(AudioEventListener listener) {
    Listener() = std::move(listener);
}

void ReportAudioEvent(AudioEventKind kind, int index) {
    if (Listener()) {
        Listener()(AudioEvent{kind, index});
    }
}

} // namespace platform
