#pragma once
// The music in the page: the performance plays through a synthesiser of
// recordings, which the page decodes from the build's Opus files and hands
// over one by one (see recorded_music.h).
#include "platform/sound/recorded_music.h"

namespace platform::web {

RecordingLibrary& Recordings();

// Makes the performance play through the recordings.
SynthFactory RecordedMusicFactory();

} // namespace platform::web
