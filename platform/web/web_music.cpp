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

// Asks the page for the recording of the song about to play (its key in two
// 32-bit halves); the page decodes only that one.
EM_JS(void, page_want_song, (std::uint32_t keyHigh, std::uint32_t keyLow),
      { Module.page.wantSong(keyHigh >>> 0, keyLow >>> 0); });

// The recorded synthesiser, which also tells the page which song it needs.
class PageSongs final : public Synth {
  public:
    explicit PageSongs(int sampleRate) : recorded_(Recordings(), sampleRate) {}

    void NoteOn(int channel, int key, int velocity) override { recorded_.NoteOn(channel, key, velocity); }
    void NoteOff(int channel, int key) override { recorded_.NoteOff(channel, key); }
    void ControlChange(int channel, int controller, int value) override {
        recorded_.ControlChange(channel, controller, value);
    }
    void ProgramChange(int channel, int program) override { recorded_.ProgramChange(channel, program); }
    void PitchBend(int channel, int value) override { recorded_.PitchBend(channel, value); }
    void AllNotesOff() override { recorded_.AllNotesOff(); }
    void AllSoundsOff() override { recorded_.AllSoundsOff(); }
    void Reset() override { recorded_.Reset(); }
    void SongStarted(const Sequence& song, double tempoFactor) override {
        const std::uint64_t key = SongKey(song);
        if (Recordings().Find(key) == nullptr) {
            page_want_song(static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key));
        }
        recorded_.SongStarted(song, tempoFactor);
    }
    void Render(float* stereo, int frames) override { recorded_.Render(stereo, frames); }
    int SampleRate() const override { return recorded_.SampleRate(); }

  private:
    RecordedSynth recorded_;
};
} // namespace

RecordingLibrary& Recordings() {
    static RecordingLibrary library;
    return library;
}

SynthFactory RecordedMusicFactory() {
    return [](int sampleRate) -> std::unique_ptr<Synth> { return std::make_unique<PageSongs>(sampleRate); };
}

} // namespace platform::web

// The page's side: room for a decoded recording's interleaved 16-bit
// samples, then the recording taken under its song key (two 32-bit halves).
// Only the song asked for last is kept: the one before is let go before the
// new one takes its room.
extern "C" {
EMSCRIPTEN_KEEPALIVE std::int16_t* velmora2_recording_buffer(int frames) {
    platform::web::Recordings() = platform::web::RecordingLibrary{};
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

EMSCRIPTEN_KEEPALIVE int velmora2_recordings_held() {
    return static_cast<int>(platform::web::Recordings().Size());
}
}
