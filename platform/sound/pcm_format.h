#pragma once
// Uncompressed PCM sample layouts, and the platform's own conversion of them
// into the output format (interleaved stereo 16-bit signed at a given rate).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct PcmFormat {
    int channels = 0;      // 1 or 2
    int sampleRate = 0;    // frames per second
    int bitsPerSample = 0; // 8 (unsigned) or 16 (signed, little-endian)
    int blockAlign = 0;    // bytes of one frame
};

// The rates a sound buffer may have.
inline constexpr int kMinPcmRate = 100;
inline constexpr int kMaxPcmRate = 200'000;

// Whether the mixer can play this layout.
bool PlayablePcm(const PcmFormat& format);

// How many output frames `bytes` of `format` turn into at `outputRate`.
std::size_t ConvertedFrames(const PcmFormat& format, std::size_t bytes, int outputRate);

// Converts whole frames (a trailing partial frame is dropped); other rates are
// resampled by linear interpolation.
void ConvertPcmToOutput(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, int outputRate,
                        std::vector<std::int16_t>* out);

} // namespace platform
