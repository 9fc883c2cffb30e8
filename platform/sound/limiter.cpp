#include "platform/sound/limiter.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Where the knee's curve reaches the ceiling with a flat slope.
namespace {
constexpr float kKneeEnd = 2.0f * Limiter::kCeiling - Limiter::kKnee;
}

float Limiter::GainFor(float peak) {
    if (peak <= kKnee) {
        return 1.0f;
    }
    if (peak >= kKneeEnd) {
        return kCeiling / peak;
    }
    const float over = peak - kKnee;
    const float out = peak - over * over / (2.0f * (kKneeEnd - kKnee));
    return out / peak;
}

void Limiter::Reset() {
    delay_.fill(0.0f);
    delayAt_ = 0;
    minFront_ = 0;
    minCount_ = 0;
    recent_.fill(kUnity);
    recentAt_ = 0;
    recentSum_ = std::int64_t{kWindow} * kUnity;
    envelope_ = kUnity;
    frame_ = 0;
}

// Each frame's gain is the average, over the look-ahead, of the smallest gain
// wanted anywhere in a look-ahead's reach; every one of those averaged
// minima already covers the frame leaving the delay line, so the gain it gets
// is never more than its own peak allows, and it slides there over the
// look-ahead instead of jumping.
void Limiter::Process(float* stereo, int frames, int sampleRate) {
    if (sampleRate != rate_) {
        rate_ = sampleRate;
        const double perFrame = 1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate));
        releaseStep_ = static_cast<std::int64_t>(perFrame * 4294967296.0);
    }
    constexpr int kRing = kWindow + 1;
    for (int i = 0; i < frames; ++i) {
        float* frame = stereo + 2 * i;
        const float peak = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
        std::int32_t wanted = kUnity;
        if (peak > kKnee) {
            wanted = static_cast<std::int32_t>(GainFor(peak) * static_cast<float>(kUnity));
        }
        // Falls at once, rises back towards one with the release time; the
        // last small steps are whole units so that it gets there exactly.
        if (envelope_ < kUnity) {
            const std::int64_t rise = ((kUnity - envelope_) * releaseStep_) >> 32;
            envelope_ += static_cast<std::int32_t>(std::max<std::int64_t>(rise, 1));
        }
        envelope_ = std::min(envelope_, wanted);

        auto slot = [this](int k) { return minFront_ + k < kRing ? minFront_ + k : minFront_ + k - kRing; };
        while (minCount_ > 0 && minima_[slot(minCount_ - 1)].gain >= envelope_) {
            --minCount_;
        }
        minima_[slot(minCount_)] = {envelope_, frame_};
        ++minCount_;
        while (minima_[minFront_].at + kWindow <= frame_) {
            minFront_ = minFront_ + 1 < kRing ? minFront_ + 1 : 0;
            --minCount_;
        }
        const std::int32_t smallest = minima_[minFront_].gain;
        recentSum_ += smallest - recent_[recentAt_];
        recent_[recentAt_] = smallest;
        recentAt_ = recentAt_ + 1 < kWindow ? recentAt_ + 1 : 0;

        float* delayed = delay_.data() + 2 * delayAt_;
        const float left = delayed[0];
        const float right = delayed[1];
        delayed[0] = frame[0];
        delayed[1] = frame[1];
        delayAt_ = delayAt_ + 1 < kLimiterDelayFrames ? delayAt_ + 1 : 0;
        if (recentSum_ == std::int64_t{kWindow} * kUnity) {
            frame[0] = left;
            frame[1] = right;
        } else {
            const float gain =
                static_cast<float>(static_cast<double>(recentSum_) / (static_cast<double>(kWindow) * kUnity));
            frame[0] = left * gain;
            frame[1] = right * gain;
        }
        ++frame_;
    }
}

} // namespace platform
