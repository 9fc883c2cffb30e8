#pragma once
// A small built-in synthesiser: a few oscillator voices with envelopes and a
// noise voice for the drum channel. It needs no soundfont, so the headless
// backend, the tests and the scenario runner hear the songs without one.
#include <array>
#include <cstdint>

#include "platform/sound/synth.h"

namespace platform {

class BasicSynth final : public Synth {
  public:
    explicit BasicSynth(int sampleRate);

    void NoteOn(int channel, int key, int velocity) override;
    void NoteOff(int channel, int key) override;
    void ControlChange(int channel, int controller, int value) override;
    void ProgramChange(int channel, int program) override;
    void PitchBend(int channel, int value) override;
    void AllNotesOff() override;
    void AllSoundsOff() override;
    void Reset() override;
    void Render(float* stereo, int frames) override;
    int SampleRate() const override { return rate_; }

    int SoundingVoices() const;

    static constexpr int kVoices = 24;

  private:
    enum class Stage : std::uint8_t { Off, Attack, Decay, Sustain, Release };

    struct Voice {
        Stage stage = Stage::Off;
        std::uint8_t channel = 0;
        std::uint8_t key = 0;
        bool held = false; // key down (or kept by the sustain pedal)
        float level = 0.0f;
        float velocity = 0.0f;
        double phase = 0.0;
        std::uint32_t age = 0; // for stealing the oldest voice
    };

    struct Channel {
        std::uint8_t program = 0;
        std::uint8_t volume = 100;
        std::uint8_t expression = 127;
        std::uint8_t pan = 64;
        bool sustain = false;
        int bend = 8192;
    };

    float Oscillator(const Voice& voice, double phase);
    void StepEnvelope(Voice& voice);

    int rate_;
    float attackStep_;
    float decayStep_;
    float releaseStep_;
    std::uint32_t noise_ = 0x13579BDFu;
    std::uint32_t clock_ = 0;
    std::array<Voice, kVoices> voices_{};
    std::array<Channel, 16> channels_{};
};

} // namespace platform
