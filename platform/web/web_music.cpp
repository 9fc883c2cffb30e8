#include "platform/web/web_music.h"

#include <emscripten.h>

#include <memory>
#include <utility>

namespace platform::web {

namespace {
// A recording being handed over by the page, before it is whole.
SongRecording& Incoming() {
    static SongRecording recording;
    return recording;
}
} // namespace

RecordingLibrary& Recordings() {
    static RecordingLibrary library;
    return library;
}

SynthFactory RecordedMusicFactory() {
    return [](int sampleRate) -> std::unique_ptr<Synth> {
        return std::make_unique<RecordedSynth>(Recordings(), sampleRate);
    };
}

} // namespace platform::web

// The page's side: room for a decoded recording's interleaved 16-bit
// samples, then the recording taken under its song key (two 32-bit halves).
extern "C" {
EMSCRIPTEN_KEEPALIVE std::int16_t* velmora2_recording_buffer(int frames) {
    auto& recording = platform::web::Incoming();
    recording.samples.assign(2 * static_cast<std::size_t>(frames > 0 ? frames : 0), 0);
    return recording.samples.data();
}

EMSCRIPTEN_KEEPALIVE int velmora2_add_recording(std::uint32_t keyHigh, std::uint32_t keyLow,
                                                double headFrames, double loopFrames) {
    auto& recording = platform::web::Incoming();
    recording.headFrames = static_cast<std::uint64_t>(headFrames);
    recording.loopFrames = static_cast<std::uint64_t>(loopFrames);
    const std::uint64_t key = (static_cast<std::uint64_t>(keyHigh) << 32) | keyLow;
    const bool added = platform::web::Recordings().Add(key, std::move(recording));
    recording = platform::web::SongRecording{};
    return added ? 1 : 0;
}
}
