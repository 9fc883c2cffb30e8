/*
 * Checks the WAV sound effects against a table of paths and length limits. One test compares the
 * 44-byte header field by field and derives the duration from the file size; the other converts
 * the data after that header to samples and measures peak, loudness and the quietness of both
 * ends. Both rely on the fixed layout of mono 16-bit samples at 44100 Hz.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "asset_files.h"

namespace {

struct SoundCase {
    const char* path;
    double minSeconds;
    double maxSeconds;
};

const SoundCase kSounds[] = {
    {"SOUND/explode.wav", 0.5, 1.9},
    {"SOUND/bomb.wav", 2.3, 2.6},
    {"SOUND/button.wav", 0.02, 0.25},
    {"SOUND/start.wav", 0.3, 1.5},
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter
// readably.
void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.path << ", " << c.minSeconds << " to " << c.maxSeconds << " s";
}

class Sound : public testing::TestWithParam<SoundCase> {};

TEST_P(Sound, HasTheCanonicalHeaderAndALengthThatFitsItsUse) {
    const SoundCase& c = GetParam();
    const auto b = ReadBytes(c.path);
    ASSERT_GE(b.size(), 44u) << c.path;
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own field and the tag before it, 8 bytes together.
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(b, 16), 16u);
    EXPECT_EQ(Le16(b, 20), 1u); // PCM
    EXPECT_EQ(Le16(b, 22), 1u);
    EXPECT_EQ(Le32(b, 24), 44100u);
    // Bytes per second: 44100 samples of 2 bytes on one channel.
    EXPECT_EQ(Le32(b, 28), 88200u);
    EXPECT_EQ(Le16(b, 32), 2u);
    EXPECT_EQ(Le16(b, 34), 16u);
    EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
    EXPECT_EQ(Le32(b, 40), b.size() - 44);
    // A file of 88244 bytes holds 88200 bytes of data and lasts 1 s.
    const double seconds = (b.size() - 44) / 88200.0;
    EXPECT_GE(seconds, c.minSeconds) << c.path;
    EXPECT_LE(seconds, c.maxSeconds) << c.path;
}

TEST_P(Sound, PeaksAroundMinusTenAndStartsAndEndsInSilence) {
    const SoundCase& c = GetParam();
    const auto b = ReadBytes(c.path);
    ASSERT_GT(b.size(), 48u);
    const std::size_t n = (b.size() - 44) / 2;
    double peak = 0, energy = 0;
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The signed cast must come before the division, or negative samples would read as large
        // positive ones.
        s[i] = static_cast<std::int16_t>(Le16(b, 44 + 2 * i)) / 32768.0;
        peak = std::max(peak, std::fabs(s[i]));
        energy += s[i] * s[i];
    }
    // A silent file gives minus infinity here and so fails the lower limit on the peak.
    const double peakDb = 20 * std::log10(peak), rmsDb = 10 * std::log10(energy / n);
    std::printf("%-18s %.3f s  peak %6.2f dBFS  RMS %6.2f dBFS\n", c.path, n / 44100.0, peakDb, rmsDb);
    // Around -10 dBFS: room in the mix for several at once and the music.
    EXPECT_LT(peakDb, -8.0) << c.path << " is too loud";
    EXPECT_GT(peakDb, -14.0) << c.path << " is too quiet";
    // no click: both ends rise from and fall to nothing over a few samples at least
    EXPECT_LT(std::fabs(s.front()), 0.002);
    EXPECT_LT(std::fabs(s.back()), 0.002);
    for (std::size_t i = 1; i < 16; ++i) {
        // The allowance widens away from each end, from 0.05 at the second sample to 0.47 at the
        // sixteenth.
        const double bound = 0.02 + 0.03 * i;
        EXPECT_LT(std::fabs(s[i]), bound) << c.path << " sample " << i;
        EXPECT_LT(std::fabs(s[n - 1 - i]), bound) << c.path << " sample " << n - 1 - i;
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, Sound, testing::ValuesIn(kSounds), [](const auto& info) {
    return std::filesystem::path(info.param.path).stem().string();
});

} // namespace
