/*
 * Plays songs from finished recordings instead of synthesising their notes. A song is hashed into
 * a key, the library holds checked recordings under such keys, and the synthesiser looks its key
 * up afresh in each Render of a started song. A running frame count is mapped to a place in the
 * stored head or loop, and the samples are copied or decoded from there. Reset has to come before
 * SongStarted, which itself clears neither that count nor the decoder.
 */
#include "platform/sound/recorded_music.h"

#include <algorithm>
#include <utility>

namespace platform::web {

namespace {
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// One FNV-1a step per byte, lowest byte first, so the result does not depend on the machine's byte
// order. `bytes` is 8 at most, as a longer shift would be undefined.
void Mix(std::uint64_t& hash, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= kFnvPrime;
    }
}

// About as long as a soundfont's short releases.
constexpr double kReleaseSeconds = 0.1;
// The most frames read from a recording at once: the performance renders in
// smaller chunks than this, so the buffer is made once.
constexpr int kReadFrames = 4096;
} // namespace

std::uint64_t SongKey(const Sequence& song) {
    std::uint64_t hash = kFnvOffset;
    // The order and width of these fields are part of the key: change either and recordings tagged
    // with earlier keys are no longer found.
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
    // SourceFrame takes a remainder by loopFrames, so an empty loop is refused here.
    if (loopFrames == 0 || headFrames > loopFrames) {
        return false;
    }
    if (vorbis) {
        const auto decoder = VorbisDecoder::Open(vorbis);
        return samples.empty() && decoder && decoder->Frames() == headFrames + loopFrames;
    }
    return samples.size() == 2 * (headFrames + loopFrames);
}

std::uint64_t SongRecording::SourceFrame(std::uint64_t position) const {
    if (position < headFrames) {
        return position;
    }
    // The remainder is taken of the whole position, not of what follows the head. With a head of
    // 100 and a loop of 1000, position 100 reads frame 200, position 1000 reads frame 100, and
    // position 1100 reads frame 200 again.
    return headFrames + position % loopFrames;
}

bool RecordingLibrary::Add(std::uint64_t key, SongRecording recording) {
    if (!recording.Valid()) {
        return false;
    }
    // A second recording under the same key replaces the first.
    for (auto& e : entries_) {
        if (e.key == key) {
            e.recording = std::move(recording);
            return true;
        }
    }
    entries_.push_back(Entry{key, std::move(recording)});
    return true;
}

// The pointer holds only until the next Add, which may move the entries, so look it up again
// rather than keep it.
const SongRecording* RecordingLibrary::Find(std::uint64_t key) const {
    for (const auto& e : entries_) {
        if (e.key == key) {
            return &e.recording;
        }
    }
    return nullptr;
}

RecordedSynth::RecordedSynth(const RecordingLibrary& library, int sampleRate)
    : library_(library), rate_(sampleRate), pcm_(2 * kReadFrames) {}

void RecordedSynth::AllNotesOff() {
    // Only a playing song starts to fade, so a second call does not begin the fade anew. At 44100
    // frames per second it lasts about 4410 frames.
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
    decoder_.reset();
}

void RecordedSynth::SongStarted(const Sequence& song, double tempoFactor) {
    // A recording holds the song at its own tempo only.
    if (tempoFactor != 1.0) {
        return;
    }
    key_ = SongKey(song);
    state_ = State::Playing;
}

void RecordedSynth::ReadSamples(const SongRecording& recording, std::int16_t* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        const std::uint64_t at = 2 * recording.SourceFrame(position_ + static_cast<std::uint64_t>(i));
        out[2 * i] = recording.samples[at];
        out[2 * i + 1] = recording.samples[at + 1];
    }
}

void RecordedSynth::ReadVorbis(const SongRecording& recording, std::int16_t* out, int frames) {
    // The decoder is opened as a song starts, and sought only where the song
    // loops or joins its recording late.
    if (!decoder_) {
        decoder_ = VorbisDecoder::Open(recording.vorbis);
        decoderFrame_ = 0;
    }
    for (int done = 0; done < frames;) {
        const std::uint64_t position = position_ + static_cast<std::uint64_t>(done);
        const std::uint64_t from = recording.SourceFrame(position);
        // A run of frames stored one after the other ends where the head goes
        // over into the loop, and where the loop starts again.
        const std::uint64_t end = position < recording.headFrames
                                      ? recording.headFrames
                                      : recording.headFrames + recording.loopFrames;
        const int run =
            static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(frames - done), end - from));
        int got = 0;
        if (decoder_ && (decoderFrame_ == from || decoder_->Seek(from))) {
            got = decoder_->Read(out + 2 * done, run);
        }
        // What the decoder did not deliver becomes silence. decoderFrame_ then falls short of the
        // next frame wanted, which brings on a new seek.
        std::fill(out + 2 * (done + got), out + 2 * (done + run), std::int16_t{0});
        decoderFrame_ = from + static_cast<std::uint64_t>(got);
        done += run;
    }
}

void RecordedSynth::Render(float* stereo, int frames) {
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    if (state_ == State::Silent) {
        return;
    }
    const SongRecording* recording = library_.Find(key_);
    constexpr float kScale = 1.0f / 32768.0f;
    for (int done = 0; done < frames;) {
        const int chunk = std::min(frames - done, kReadFrames);
        if (recording != nullptr) {
            if (recording->vorbis) {
                ReadVorbis(*recording, pcm_.data(), chunk);
            } else {
                ReadSamples(*recording, pcm_.data(), chunk);
            }
        }
        for (int i = 0; i < chunk; ++i) {
            float gain = 1.0f;
            if (state_ == State::Releasing) {
                releaseGain_ -= releaseStep_;
                if (releaseGain_ <= 0.0f) {
                    // The rest of the buffer is already zero from the fill at the top.
                    state_ = State::Silent;
                    return;
                }
                gain = releaseGain_;
            }
            if (recording != nullptr) {
                float* out = stereo + 2 * (done + i);
                out[0] = pcm_[2 * i] * kScale * gain;
                out[1] = pcm_[2 * i + 1] * kScale * gain;
            }
            // Counted without a recording too, so that one arriving late joins at the current
            // place.
            ++position_;
        }
        done += chunk;
    }
}

} // namespace platform::web
