#pragma once
// Levels of rendered sound, for tests that listen to what was played.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace test_support {

// Root mean square of samples [from, to), cut to what there is; 0 for none.
template <class Sample>
double RmsOfSamples(const std::vector<Sample>& samples, std::size_t from, std::size_t to) {
    to = std::min(to, samples.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// The same over frames [fromFrame, toFrame) of interleaved stereo.
template <class Sample>
double RmsOfFrames(const std::vector<Sample>& stereo, std::size_t fromFrame, std::size_t toFrame) {
    return RmsOfSamples(stereo, 2 * fromFrame, 2 * toFrame);
}

// The loudest stretch of `window` samples within [from, to): finds a short
// sound wherever it fell in a span that is otherwise quiet.
template <class Sample>
double LoudestRms(const std::vector<Sample>& samples, std::size_t from, std::size_t to, std::size_t window) {
    to = std::min(to, samples.size());
    double loudest = 0.0;
    for (std::size_t at = from; at + window <= to; at += window / 2) {
        loudest = std::max(loudest, RmsOfSamples(samples, at, at + window));
    }
    return loudest;
}

} // namespace test_support
