#pragma once
// Songs played from recordings made when the game is built: each song is
// rendered ahead through our sequencer and FluidSynth, and this synthesiser
// plays the recording back in place of a live one: the performance and its
// segments work as everywhere else. The browser hands over decoded samples;
// the desktop keeps each recording compressed and decodes it as it plays.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/sequencer.h"
#include "platform/sound/synth.h"
#include "platform/sound/vorbis_decoder.h"

namespace platform::web {

// Identifies a song by its events and its length, so that the recording made
// from a MIDI file is found again for the segment loaded from that file.
std::uint64_t SongKey(const Sequence& song);

// One song's recording, interleaved stereo 16-bit at the output's rate: the
// first `headFrames` of the song's first pass, then one whole pass as it
// sounds when the pass before it still rings in (the loop). From `headFrames`
// on the first pass and the loop are the same, so the first pass plays the
// head and then the loop from there. The frames are either in `samples` or,
// still compressed, in `vorbis`.
struct SongRecording {
    std::vector<std::int16_t> samples;
    EncodedAudio vorbis;
    std::uint64_t headFrames = 0;
    std::uint64_t loopFrames = 0;

    bool Valid() const;
    // Where frame `position` of the song (counted from its start, looping
    // without end) is in `samples`.
    std::uint64_t SourceFrame(std::uint64_t position) const;
};

// The recordings at hand, by song key. They may arrive while a song already
// plays (the page decodes them in the background): the synthesiser then
// joins the song where it is.
class RecordingLibrary {
  public:
    // Takes the recording; false (and nothing kept) when it is not whole.
    bool Add(std::uint64_t key, SongRecording recording);
    const SongRecording* Find(std::uint64_t key) const;
    std::size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        std::uint64_t key;
        SongRecording recording;
    };
    std::vector<Entry> entries_;
};

class RecordedSynth final : public Synth {
  public:
    RecordedSynth(const RecordingLibrary& library, int sampleRate);

    // Notes and controllers are in the recording already.
    void NoteOn(int, int, int) override {}
    void NoteOff(int, int) override {}
    void ControlChange(int, int, int) override {}
    void ProgramChange(int, int) override {}
    void PitchBend(int, int) override {}
    // The last pass has ended: its sound fades out over a short release.
    void AllNotesOff() override;
    // Silent from the next frame on.
    void AllSoundsOff() override;
    void Reset() override;
    void SongStarted(const Sequence& song, double tempoFactor) override;
    void Render(float* stereo, int frames) override;
    int SampleRate() const override { return rate_; }

    bool Sounding() const { return state_ != State::Silent; }

  private:
    enum class State { Silent, Playing, Releasing };

    // Fills `out` with the recording's frames from song frame position_ on.
    void ReadSamples(const SongRecording& recording, std::int16_t* out, int frames);
    void ReadVorbis(const SongRecording& recording, std::int16_t* out, int frames);

    const RecordingLibrary& library_;
    int rate_;
    State state_ = State::Silent;
    std::uint64_t key_ = 0;
    std::uint64_t position_ = 0;
    float releaseGain_ = 1.0f;
    float releaseStep_ = 0.0f;
    // The compressed recording being played, and the frame it reads next.
    std::unique_ptr<VorbisDecoder> decoder_;
    std::uint64_t decoderFrame_ = 0;
    std::vector<std::int16_t> pcm_;
};

} // namespace platform::web
