#include "platform/sound/recorded_music.h"

#include <algorithm>
#include <utility>

namespace platform::web {

namespace {
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void Mix(std::uint64_t& hash, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= kFnvPrime;
    }
}

// About as long as a soundfont's short releases.
constexpr double kReleaseSeconds = 0.1;
} // namespace

std::uint64_t SongKey(const Sequence& song) {
    std::uint64_t hash = kFnvOffset;
    Mix(hash, song.lengthMicros, 8);
    for (const auto& e : song.events) {
        Mix(hash, e.micros, 8);
        Mix(hash, e.status, 1);
        Mix(hash, e.data1, 1);
        Mix(hash, e.data2, 1);
    }
    return hash;
}

bool SongRecording::Valid() const {
    return loopFrames > 0 && headFrames <= loopFrames && samples.size() == 2 * (headFrames + loopFrames);
}

std::uint64_t SongRecording::SourceFrame(std::uint64_t position) const {
    if (position < headFrames) {
        return position;
    }
    return headFrames + position % loopFrames;
}

bool RecordingLibrary::Add(std::uint64_t key, SongRecording recording) {
    if (!recording.Valid()) {
        return false;
    }
    for (auto& e : entries_) {
        if (e.key == key) {
            e.recording = std::move(recording);
            return true;
        }
    }
    entries_.push_back(Entry{key, std::move(recording)});
    return true;
}

const SongRecording* RecordingLibrary::Find(std::uint64_t key) const {
    for (const auto& e : entries_) {
        if (e.key == key) {
            return &e.recording;
        }
    }
    return nullptr;
}

RecordedSynth::RecordedSynth(const RecordingLibrary& library, int sampleRate)
    : library_(library), rate_(sampleRate) {}

void RecordedSynth::AllNotesOff() {
    if (state_ == State::Playing) {
        state_ = State::Releasing;
        releaseGain_ = 1.0f;
        releaseStep_ = 1.0f / static_cast<float>(std::max(1.0, kReleaseSeconds * rate_));
    }
}

void RecordedSynth::AllSoundsOff() {
    state_ = State::Silent;
}

void RecordedSynth::Reset() {
    state_ = State::Silent;
    position_ = 0;
}

void RecordedSynth::SongStarted(const Sequence& song, double tempoFactor) {
    // A recording holds the song at its own tempo only.
    if (tempoFactor != 1.0) {
        return;
    }
    key_ = SongKey(song);
    state_ = State::Playing;
}

void RecordedSynth::Render(float* stereo, int frames) {
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    if (state_ == State::Silent) {
        return;
    }
    const SongRecording* recording = library_.Find(key_);
    constexpr float kScale = 1.0f / 32768.0f;
    for (int i = 0; i < frames; ++i) {
        float gain = 1.0f;
        if (state_ == State::Releasing) {
            releaseGain_ -= releaseStep_;
            if (releaseGain_ <= 0.0f) {
                state_ = State::Silent;
                return;
            }
            gain = releaseGain_;
        }
        if (recording != nullptr) {
            const std::uint64_t at = 2 * recording->SourceFrame(position_);
            stereo[2 * i] = recording->samples[at] * kScale * gain;
            stereo[2 * i + 1] = recording->samples[at + 1] * kScale * gain;
        }
        ++position_;
    }
}

} // namespace platform::web
