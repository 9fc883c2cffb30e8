/*
 * Builds the header and the samples in one memory buffer, then hands the whole buffer to
 * WriteFileBytes.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cmath>

#include "byte_sink.h"

void WriteWav(const std::filesystem::path& path, const std::vector<double>& samples) {
    constexpr std::uint32_t kChannels = 1;
    constexpr std::uint32_t kBytesPerSample = 2;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size()) * kBytesPerSample;

    ByteSink out;
    out.Tag("RIFF");
    // The size counts all that follows this field: 4 for WAVE, 24 for the fmt chunk, 8 for the
    // data header, then the samples.
    out.Le32(36 + dataBytes);
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.Le32(16);
    out.Le16(1); // PCM
    out.Le16(kChannels);
    out.Le32(kSampleRate);
    out.Le32(kSampleRate * kChannels * kBytesPerSample);
    out.Le16(kChannels * kBytesPerSample);
    out.Le16(kBytesPerSample * 8);
    out.Tag("data");
    out.Le32(dataBytes);
    for (double s : samples) {
        // Clamping first keeps the product within 16 bits: 1.5 becomes 32767 and does not wrap.
        const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        out.Le16(static_cast<std::uint32_t>(static_cast<std::int16_t>(v)) & 0xffff);
    }
    WriteFileBytes(path, out.bytes());
}
