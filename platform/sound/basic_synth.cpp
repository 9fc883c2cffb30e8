/*
 * Turns MIDI-style channel events into stereo float samples with simple waveforms and a noise drum
 * channel. NoteOn claims a voice from a fixed set, and the later events change its stage or the
 * settings of its channel. Render then mixes the active voices and moves their envelopes on sample
 * by sample until they switch off. Events and Render share this state without a lock here, so the
 * caller has to keep them from overlapping.
 */
#include "platform/sound/basic_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr int kDrumChannel = 9;
constexpr float kSustainLevel = 0.6f;
constexpr float kVoiceGain = 0.2f;

} // namespace

// The steps are level changes per sample, for a full swing in 5, 250 and 120 ms. At 44100 Hz the
// attack takes about 221 samples, and the decay from 1.0 to 0.6 takes 0.4 of 250 ms, or 4410
// samples. A rate of zero or less falls back to 44100, which also avoids dividing by zero.
BasicSynth::BasicSynth(int sampleRate)
    : rate_(sampleRate > 0 ? sampleRate : 44100), attackStep_(1.0f / (0.005f * static_cast<float>(rate_))),
      decayStep_(1.0f / (0.25f * static_cast<float>(rate_))),
      releaseStep_(1.0f / (0.12f * static_cast<float>(rate_))) {}

void BasicSynth::NoteOn(int channel, int key, int velocity) {
    channel &= 0x0F;
    // A key struck again restarts its voice rather than stacking a copy.
    Voice* voice = nullptr;
    for (auto& v : voices_) {
        if (v.stage != Stage::Off && v.channel == channel && v.key == key) {
            voice = &v;
            break;
        }
    }
    if (voice == nullptr) {
        auto free = std::find_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.stage == Stage::Off; });
        // With no voice free, the one started longest ago (smallest age) is cut off and reused.
        voice = free != voices_.end()
                    ? &*free
                    : &*std::min_element(voices_.begin(), voices_.end(),
                                         [](const Voice& a, const Voice& b) { return a.age < b.age; });
    }
    voice->stage = Stage::Attack;
    voice->channel = static_cast<std::uint8_t>(channel);
    voice->key = static_cast<std::uint8_t>(key & 0x7F);
    voice->held = true;
    voice->level = 0.0f;
    voice->velocity = static_cast<float>(std::clamp(velocity, 0, 127)) / 127.0f;
    voice->phase = 0.0;
    // The rising count gives the order of note starts that voice stealing relies on.
    voice->age = ++clock_;
}

void BasicSynth::NoteOff(int channel, int key) {
    channel &= 0x0F;
    for (auto& v : voices_) {
        if (v.stage != Stage::Off && v.held && v.channel == channel && v.key == key) {
            v.held = false;
            // With the pedal down the note sounds on with held false, which is how controller 64
            // finds it later. Drums ignore the key's release and fade by their own decay.
            if (!channels_[channel].sustain && channel != kDrumChannel) {
                v.stage = Stage::Release;
            }
        }
    }
}

void BasicSynth::ControlChange(int channel, int controller, int value) {
    auto& c = channels_[channel & 0x0F];
    const auto v = static_cast<std::uint8_t>(value & 0x7F);
    switch (controller) {
    case 7:
        c.volume = v;
        break;
    case 10:
        c.pan = v;
        break;
    case 11:
        c.expression = v;
        break;
    case 64:
        c.sustain = v >= 64;
        // Lifting the pedal releases the notes whose keys are already up; keys still down keep
        // sounding.
        if (!c.sustain) {
            for (auto& voice : voices_) {
                if (voice.stage != Stage::Off && voice.channel == (channel & 0x0F) && !voice.held &&
                    voice.channel != kDrumChannel) {
                    voice.stage = Stage::Release;
                }
            }
        }
        break;
    case 120: // all sound off
        for (auto& voice : voices_) {
            if (voice.channel == (channel & 0x0F)) {
                voice.stage = Stage::Off;
            }
        }
        break;
    case 121:
        // Keeps the program and puts the other settings back to their defaults; sounding voices
        // are not touched here.
        c = Channel{.program = c.program};
        break;
    case 123: // all notes off
        // Unlike NoteOff, this overrides the pedal and releases drums too.
        for (auto& voice : voices_) {
            if (voice.stage != Stage::Off && voice.channel == (channel & 0x0F)) {
                voice.held = false;
                voice.stage = Stage::Release;
            }
        }
        break;
    default:
        break;
    }
}

void BasicSynth::ProgramChange(int channel, int program) {
    channels_[channel & 0x0F].program = static_cast<std::uint8_t>(program & 0x7F);
}

void BasicSynth::PitchBend(int channel, int value) {
    // A 14-bit value with 8192 as the centre, meaning no bend.
    channels_[channel & 0x0F].bend = std::clamp(value, 0, 16383);
}

void BasicSynth::AllNotesOff() {
    for (auto& v : voices_) {
        if (v.stage != Stage::Off) {
            v.held = false;
            v.stage = Stage::Release;
        }
    }
    for (auto& c : channels_) {
        // Lifts the pedals too, so that notes struck afterwards are not held by an old one.
        c.sustain = false;
    }
}

void BasicSynth::AllSoundsOff() {
    for (auto& v : voices_) {
        v.stage = Stage::Off;
        v.level = 0.0f;
    }
}

void BasicSynth::Reset() {
    AllSoundsOff();
    channels_.fill(Channel{});
}

int BasicSynth::SoundingVoices() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.stage != Stage::Off; }));
}

float BasicSynth::Oscillator(const Voice& voice, double phase) {
    if (voice.channel == kDrumChannel) {
        // A linear congruential generator whose state is shared by the drum voices; the shift and
        // scaling bring it to roughly -1 to 1.
        noise_ = noise_ * 1664525u + 1013904223u;
        return static_cast<float>(noise_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    const auto p = static_cast<float>(phase);
    // Each group of eight programs shares a waveform, repeating every 32: program 40 gives 40 / 8
    // = 5, 5 % 4 = 1, a square wave.
    switch ((channels_[voice.channel].program / 8) % 4) {
    case 0:
        return 4.0f * std::fabs(p - 0.5f) - 1.0f; // triangle
    case 1:
        return p < 0.5f ? 0.6f : -0.6f; // square
    case 2:
        return (2.0f * p - 1.0f) * 0.7f; // saw
    default:
        return std::sin(2.0f * std::numbers::pi_v<float> * p);
    }
}

void BasicSynth::StepEnvelope(Voice& voice) {
    const bool drum = voice.channel == kDrumChannel;
    switch (voice.stage) {
    case Stage::Attack:
        voice.level += attackStep_;
        if (voice.level >= 1.0f) {
            voice.level = 1.0f;
            voice.stage = Stage::Decay;
        }
        break;
    case Stage::Decay: {
        // A drum falls to silence at three times the speed, about 83 ms from full level, and then
        // frees its voice. Other notes stop at the sustain level and wait for a release.
        const float floor = drum ? 0.0f : kSustainLevel;
        voice.level -= drum ? decayStep_ * 3.0f : decayStep_;
        if (voice.level <= floor) {
            voice.level = floor;
            voice.stage = drum ? Stage::Off : Stage::Sustain;
        }
        break;
    }
    case Stage::Release:
        // Starts from the current level, so a note let go at 0.6 fades in 72 ms rather than 120.
        voice.level -= releaseStep_;
        if (voice.level <= 0.0f) {
            voice.level = 0.0f;
            voice.stage = Stage::Off;
        }
        break;
    case Stage::Sustain:
    case Stage::Off:
        break;
    }
}

void BasicSynth::Render(float* stereo, int frames) {
    // The buffer must hold 2 * frames floats and is overwritten, not added to. A negative count
    // writes nothing.
    std::fill(stereo, stereo + 2 * std::max(frames, 0), 0.0f);
    for (auto& voice : voices_) {
        if (voice.stage == Stage::Off) {
            continue;
        }
        const auto& c = channels_[voice.channel];
        // Key 69 is 440 Hz, and the bend spans two semitones either way: key 81 with bend 8192
        // gives 12 semitones, or 880 Hz, and bend 12288 adds one semitone.
        const double semitones = voice.key - 69 + (c.bend - 8192) * 2.0 / 8192.0;
        const double step = 440.0 * std::pow(2.0, semitones / 12.0) / rate_;
        const float gain = kVoiceGain * voice.velocity * (c.volume / 127.0f) * (c.expression / 127.0f);
        // Constant-power panning: pan 0 is fully left, 127 fully right, and 64 gives an angle near
        // 45 degrees, where the factor of root two brings both sides back to about `gain`.
        const float angle = (c.pan / 127.0f) * std::numbers::pi_v<float> / 2.0f;
        const float left = gain * std::cos(angle) * std::numbers::sqrt2_v<float>;
        const float right = gain * std::sin(angle) * std::numbers::sqrt2_v<float>;
        for (int i = 0; i < frames && voice.stage != Stage::Off; ++i) {
            const float s = Oscillator(voice, voice.phase) * voice.level;
            stereo[2 * i] += s * left;
            stereo[2 * i + 1] += s * right;
            voice.phase += step;
            // Keeps the phase within 0 to 1, the range the waveforms expect.
            voice.phase -= std::floor(voice.phase);
            // Runs after the sample is mixed, so a new note begins at level zero.
            StepEnvelope(voice);
        }
    }
}

} // namespace platform
