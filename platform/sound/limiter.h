#pragma once
// The output's peak limiter. Eight effects and the music can add up to several
// times full scale; instead of cutting the sum at full scale (which crackles)
// the limiter looks a short way ahead and lowers the gain smoothly before a
// peak arrives, then lets it recover slowly. Below its knee it does nothing at
// all, so a single effect passes bit for bit.
#include <array>
#include <cstdint>

namespace platform {

// What the look-ahead costs: the output is this many frames behind the mix.
inline constexpr int kLimiterDelayFrames = 64;

class Limiter {
  public:
    // Levels as shares of full scale. Peaks up to the knee pass unchanged; above
    // it the curve bends smoothly over to the ceiling, which no sample exceeds.
    static constexpr float kKnee = 0.6f;     // -4.4 dBFS
    static constexpr float kCeiling = 0.89f; // -1.0 dBFS
    static constexpr double kReleaseSeconds = 0.12;

    Limiter() { Reset(); }

    // Limits `frames` frames of interleaved stereo in place; what comes out is
    // the input of kLimiterDelayFrames frames earlier. Allocates nothing.
    void Process(float* stereo, int frames, int sampleRate);
    // Silence in the delay line and the gain back at one.
    void Reset();

    // The gain for a peak of `peak` so that it lands on the curve, in (0, 1].
    static float GainFor(float peak);

  private:
    // Gains are fixed point, 1.0 = kUnity, so that the running average is exact
    // and a gain that has fully recovered is exactly one.
    static constexpr std::int32_t kUnity = 1 << 24;
    static constexpr int kWindow = kLimiterDelayFrames + 1;

    struct Entry {
        std::int32_t gain;
        std::uint64_t at;
    };

    std::array<float, 2 * kLimiterDelayFrames> delay_{};
    int delayAt_ = 0;
    // Rising minimum of the recent gains: the smallest is at the front.
    std::array<Entry, kWindow + 1> minima_{};
    int minFront_ = 0;
    int minCount_ = 0;
    // The last kWindow minima and their sum, for the smoothing average.
    std::array<std::int32_t, kWindow> recent_{};
    int recentAt_ = 0;
    std::int64_t recentSum_ = 0;
    std::int32_t envelope_ = kUnity;
    std::uint64_t frame_ = 0;
    int rate_ = 0;
    std::int64_t releaseStep_ = 0; // share of the way back to one per frame, 1.0 = 2^32
};

} // namespace platform
