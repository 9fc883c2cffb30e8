#include "sounds.h"

#include <algorithm>
#include <cmath>

#include "rng.h"
#include "wav_writer.h"

namespace {

constexpr double kRate = kSampleRate;

// Peaks in dB of full scale. Around -10 dBFS leaves the mixer room for several
// effects and the music at once; the explosion leads, the whistle sits under
// it, the menu sounds are quieter still.
constexpr double kExplosionPeakDb = -9.0;
constexpr double kWhistlePeakDb = -12.0;
constexpr double kJinglePeakDb = -11.0;
constexpr double kClickPeakDb = -12.0; // its fades take off another dB

std::size_t Samples(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// Scales to the wanted peak and puts short raised-cosine ramps on both ends,
// so a sound never starts or stops with a click.
std::vector<double> Finish(std::vector<double> s, double peakDb, double fadeIn, double fadeOut) {
    double peak = 0;
    for (double v : s)
        peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0 ? std::pow(10.0, peakDb / 20) / peak : 0;
    const std::size_t in = Samples(fadeIn), out = Samples(fadeOut);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double g = gain;
        if (i < in)
            g *= 0.5 - 0.5 * std::cos(M_PI * i / in);
        if (i + out >= s.size())
            g *= 0.5 - 0.5 * std::cos(M_PI * (s.size() - 1 - i) / out);
        s[i] *= g;
    }
    s.front() = 0;
    s.back() = 0;
    return s;
}

// One-pole low-pass, cutoff in Hz.
class LowPass {
  public:
    double Step(double in, double cutoff) {
        const double a = 1 - std::exp(-2 * M_PI * cutoff / kRate);
        state_ += a * (in - state_);
        return state_;
    }

  private:
    double state_ = 0;
};

// A resonant band-pass (state-variable filter), for breathy noise around a pitch.
class BandPass {
  public:
    double Step(double in, double centre, double q) {
        const double f = 2 * std::sin(M_PI * std::min(centre, kRate / 6) / kRate);
        low_ += f * band_;
        const double high = in - low_ - band_ / q;
        band_ += f * high;
        return band_;
    }

  private:
    double low_ = 0, band_ = 0;
};

double Note(int midiKey) {
    return 440.0 * std::pow(2.0, (midiKey - 69) / 12.0);
}

} // namespace

// A hard thump under a burst of rumbling noise that darkens as it dies away.
std::vector<double> SynthesiseExplosion() {
    const double length = 1.35;
    std::vector<double> s(Samples(length));
    Rng rng(1234);
    LowPass body, rumble;
    double phase = 0;
    double crackle = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double noise = rng.Range(-1, 1);
        const double cutoff = 180 + 5200 * std::exp(-t * 7);
        const double burst = body.Step(noise, cutoff) * std::exp(-t * 3.2) * 1.6;
        const double low = rumble.Step(noise, 120) * std::exp(-t * 2.2) * 5.0;
        phase += 2 * M_PI * (38 + 70 * std::exp(-t * 14)) / kRate;
        const double thump = std::sin(phase) * std::exp(-t * 6.5) * 0.95;
        if (t < 0.6 && rng.Uniform() < 0.0016 * (1 - t / 0.6))
            crackle = rng.Range(-0.8, 0.8);
        crackle *= 0.93;
        s[i] = std::tanh(1.4 * (burst + low + thump + crackle * 0.5));
    }
    return Finish(std::move(s), kExplosionPeakDb, 0.002, 0.08);
}

// A falling bomb's whistle: a pure tone gliding down, with a little air around
// it, growing louder as the bomb comes closer. It lasts as long as the longest
// fall (from the top of the screen to the ground at the slowest fall a frame
// time gives, a quarter pixel per millisecond, after the plane has reached its
// drop point), so every bomb whistles until its explosion cuts in.
std::vector<double> SynthesiseBombWhistle() {
    const double length = 2.4;
    const double loudest = 1.9; // the fall from the top at sixty frames a second
    std::vector<double> s(Samples(length));
    Rng rng(99);
    BandPass air;
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double u = t / length;
        const double pitch = 2100 * std::pow(0.42, u) * (1 + 0.006 * std::sin(2 * M_PI * 5.5 * t));
        phase += 2 * M_PI * pitch / kRate;
        const double loud = 0.35 + 0.65 * std::min(1.0, t / loudest);
        const double tone = std::sin(phase) + 0.08 * std::sin(2 * phase);
        const double breath = air.Step(rng.Range(-1, 1), pitch, 8) * 0.5;
        s[i] = loud * (0.8 * tone + breath);
    }
    return Finish(std::move(s), kWhistlePeakDb, 0.05, 0.05);
}

// A short wooden tick for moving the menu cursor.
std::vector<double> SynthesiseButtonClick() {
    const double length = 0.07;
    std::vector<double> s(Samples(length));
    Rng rng(5);
    BandPass knock;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        const double tone = std::sin(2 * M_PI * 1650 * t) * std::exp(-t * 90);
        const double tap = knock.Step(rng.Range(-1, 1), 3200, 3) * std::exp(-t * 300);
        s[i] = 0.7 * tone + 0.6 * tap;
    }
    return Finish(std::move(s), kClickPeakDb, 0.0008, 0.01);
}

// Four rising notes of a bright chime: the choice is made.
std::vector<double> SynthesiseStartJingle() {
    const double length = 0.9;
    std::vector<double> s(Samples(length));
    struct Chime {
        double start;
        int key;
        double decay;
    };
    static constexpr Chime kChimes[] = {{0.00, 72, 9}, {0.08, 76, 9}, {0.16, 79, 8}, {0.24, 84, 3.2}};
    for (const Chime& c : kChimes) {
        const double f = Note(c.key);
        for (std::size_t i = Samples(c.start); i < s.size(); ++i) {
            const double t = i / kRate - c.start;
            const double attack = std::min(1.0, t / 0.004);
            const double env = attack * std::exp(-t * c.decay);
            // a few odd partials: a soft square, like a small game console
            const double wave = std::sin(2 * M_PI * f * t) + std::sin(6 * M_PI * f * t) / 5 +
                                std::sin(10 * M_PI * f * t) / 12 + 0.3 * std::sin(4 * M_PI * f * t);
            s[i] += 0.3 * env * wave;
        }
    }
    return Finish(std::move(s), kJinglePeakDb, 0.002, 0.12);
}
