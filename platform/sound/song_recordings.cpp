/*
 * Loads the compressed recordings found in a music folder and builds a synthesiser that prefers
 * them to live playing. Each file's comments give its song key, head and loop, and the library
 * takes it only if these fit the audio. The folder's MIDI files are then hashed the same way to
 * see whether a live synthesiser is needed from the outset. From then on SongStarted picks one of
 * the two players for the whole song, and notes and rendering follow that choice.
 */
#include "platform/sound/song_recordings.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound/midi_file.h"
#include "platform/sound/sequencer.h"

namespace platform {

namespace {

// The whole text has to be one number: in base 16 "1f" gives 31, while "0x1f", a sign, a trailing
// space or a value beyond 64 bits gives nothing.
std::optional<std::uint64_t> Number(const std::optional<std::string>& text, int base) {
    std::uint64_t value = 0;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, base);
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

EncodedAudio ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives null, an empty one a buffer without bytes.
    if (!in) {
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    return bytes;
}

std::vector<std::filesystem::path> Files(const std::filesystem::path& folder, const char* extension) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; the list is then
    // empty or ends early.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == extension) {
            files.push_back(it->path());
        }
    }
    // Directories are listed in no set order. Once sorted, the last path reliably wins when two
    // recordings carry the same key.
    std::sort(files.begin(), files.end());
    return files;
}

// The recordings first; the live synthesiser for songs without one.
class RecordingsFirstSynth final : public Synth {
  public:
    RecordingsFirstSynth(std::unique_ptr<web::RecordingLibrary> library, SynthFactory live, int rate,
                         bool liveNeeded)
        : library_(std::move(library)), recorded_(*library_, rate), makeLive_(std::move(live)), rate_(rate) {
        if (liveNeeded) {
            MakeLive();
        }
    }

    void NoteOn(int channel, int key, int velocity) override {
        if (Live()) {
            live_->NoteOn(channel, key, velocity);
        }
    }
    void NoteOff(int channel, int key) override {
        if (Live()) {
            live_->NoteOff(channel, key);
        }
    }
    void ControlChange(int channel, int controller, int value) override {
        if (Live()) {
            live_->ControlChange(channel, controller, value);
        }
    }
    void ProgramChange(int channel, int program) override {
        if (Live()) {
            live_->ProgramChange(channel, program);
        }
    }
    void PitchBend(int channel, int value) override {
        if (Live()) {
            live_->PitchBend(channel, value);
        }
    }
    void AllNotesOff() override {
        // Both are told, whichever plays: the recorded one ignores this unless it is playing.
        recorded_.AllNotesOff();
        if (live_) {
            live_->AllNotesOff();
        }
    }
    void AllSoundsOff() override {
        recorded_.AllSoundsOff();
        if (live_) {
            live_->AllSoundsOff();
        }
    }
    void Reset() override {
        recorded_.Reset();
        if (live_) {
            live_->Reset();
        }
    }
    void SongStarted(const Sequence& song, double tempoFactor) override {
        // Settled before the song's first event arrives, since Prepare announces the song ahead of
        // any dispatch. A recording fits only the song's own tempo.
        playLive_ = tempoFactor != 1.0 || library_->Find(web::SongKey(song)) == nullptr;
        if (playLive_ && !live_) {
            MakeLive();
        }
        // If no live synthesiser could be made, the song goes to recorded_ after all, which stays
        // silent for it.
        if (Live()) {
            live_->SongStarted(song, tempoFactor);
        } else {
            recorded_.SongStarted(song, tempoFactor);
        }
    }
    void Render(float* stereo, int frames) override {
        if (Live()) {
            live_->Render(stereo, frames);
        } else {
            recorded_.Render(stereo, frames);
        }
    }
    int SampleRate() const override { return rate_; }
    // While the live synthesiser loads every song waits, so that one which
    // turns out to need it has not begun without it.
    bool Ready() const override { return !live_ || live_->Ready(); }

  private:
    bool Live() const { return playLive_ && live_; }
    void MakeLive() {
        // The factory gets one chance: if it returned null, later songs do not ask it again.
        if (makeLive_) {
            live_ = makeLive_(rate_);
            makeLive_ = nullptr;
        }
    }

    // Has to stay declared before recorded_, which keeps a reference to the library: members are
    // built in this order and destroyed in reverse.
    std::unique_ptr<web::RecordingLibrary> library_;
    web::RecordedSynth recorded_;
    SynthFactory makeLive_; // emptied once asked
    std::unique_ptr<Synth> live_;
    int rate_;
    bool playLive_ = false;
};

} // namespace

int LoadSongRecordings(const std::filesystem::path& folder, int sampleRate, web::RecordingLibrary& library) {
    int loaded = 0;
    for (const auto& path : Files(folder, ".ogg")) {
        EncodedAudio file = ReadFile(path);
        const auto decoder = VorbisDecoder::Open(file);
        // Recordings are played frame for frame without resampling, so one made at another rate
        // would run at the wrong speed and pitch.
        if (!decoder || decoder->SampleRate() != sampleRate) {
            continue;
        }
        const auto key = Number(decoder->Comment(kSongKeyComment), 16);
        const auto head = Number(decoder->Comment(kHeadComment), 10);
        const auto loop = Number(decoder->Comment(kLoopComment), 10);
        if (!key || !head || !loop) {
            continue;
        }
        web::SongRecording recording;
        recording.vorbis = std::move(file);
        recording.headFrames = *head;
        recording.loopFrames = *loop;
        // Add opens the recording once more and refuses it unless head and loop together make up
        // its exact length.
        if (library.Add(*key, std::move(recording))) {
            ++loaded;
        }
    }
    return loaded;
}

bool EverySongRecorded(const std::filesystem::path& folder, const web::RecordingLibrary& library) {
    for (const auto& path : Files(folder, ".mid")) {
        const auto midi = LoadMidiFile(path.string().c_str());
        // A MIDI file that does not load is passed over and calls for no live synthesiser; a
        // folder without songs counts as fully recorded.
        if (midi && library.Find(web::SongKey(MakeSequence(*midi))) == nullptr) {
            return false;
        }
    }
    return true;
}

SynthFactory RecordingsFirst(std::filesystem::path musicFolder, SynthFactory live) {
    return [musicFolder = std::move(musicFolder),
            live = std::move(live)](int sampleRate) -> std::unique_ptr<Synth> {
        // Each call builds a library of its own, and `live` is copied into the synthesiser rather
        // than moved, so the factory can be called again.
        auto library = std::make_unique<web::RecordingLibrary>();
        LoadSongRecordings(musicFolder, sampleRate, *library);
        const bool liveNeeded = !EverySongRecorded(musicFolder, *library);
        return std::make_unique<RecordingsFirstSynth>(std::move(library), live, sampleRate, liveNeeded);
    };
}

} // namespace platform
