#pragma once
// A General MIDI synthesiser as the music performance drives it. Every call
// comes from one thread at a time: the audio thread, or the game thread while
// it holds the audio output's lock.
#include <functional>
#include <memory>

namespace platform {

struct Sequence;

class Synth {
  public:
    virtual ~Synth() = default;

    virtual void NoteOn(int channel, int key, int velocity) = 0;
    virtual void NoteOff(int channel, int key) = 0;
    virtual void ControlChange(int channel, int controller, int value) = 0;
    virtual void ProgramChange(int channel, int program) = 0;
    // 0..16383, 8192 is the centre.
    virtual void PitchBend(int channel, int value) = 0;
    // Lets every sounding note go into its release.
    virtual void AllNotesOff() = 0;
    // Cuts every voice at once.
    virtual void AllSoundsOff() = 0;
    // Silence, and every channel back to its default program and controllers.
    virtual void Reset() = 0;
    // A song starts from its beginning, just after the reset, at `tempoFactor`
    // times its own tempo. A synthesiser that plays recordings of whole songs
    // (where none can run live) picks the recording here; others need nothing.
    virtual void SongStarted(const Sequence& /*song*/, double /*tempoFactor*/) {}
    // Writes (not adds) `frames` frames of interleaved stereo, full scale +-1.0.
    virtual void Render(float* stereo, int frames) = 0;
    virtual int SampleRate() const = 0;
    // False while the instruments are still being loaded: the performance
    // holds its song at the start until then, so no note is lost. Safe to ask
    // from any thread.
    virtual bool Ready() const { return true; }
};

// Makes the synthesiser the music performance plays through, for an output
// running at `sampleRate`; nullptr when it cannot be made.
using SynthFactory = std::function<std::unique_ptr<Synth>(int sampleRate)>;

// Installs the factory the performance uses; an empty one restores the
// built-in synthesiser.
void SetSynthFactory(SynthFactory factory);
std::unique_ptr<Synth> CreateMusicSynth(int sampleRate);

} // namespace platform
