/*
 * Converts 8-bit or 16-bit PCM, mono or stereo, to interleaved 16-bit stereo at the output rate,
 * interpolating linearly when the rates differ. A format should pass PlayablePcm first, since the
 * other functions divide by its fields and take any depth but 8 as 16. ConvertedFrames sets the
 * output length, and SampleAt brings both depths to one range.
 */
#include "platform/sound/pcm_format.h"

namespace platform {

namespace {
std::int32_t SampleAt(const PcmFormat& format, const std::uint8_t* frame, int channel) {
    // 8-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512. 16-bit
    // ones are little-endian and get their sign from the cast.
    if (format.bitsPerSample == 8) {
        return (static_cast<std::int32_t>(frame[channel]) - 128) * 256;
    }
    const std::uint8_t* p = frame + 2 * channel;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
} // namespace

bool PlayablePcm(const PcmFormat& f) {
    return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.sampleRate >= kMinPcmRate && f.sampleRate <= kMaxPcmRate &&
           f.blockAlign == f.channels * f.bitsPerSample / 8;
}

// Rounds down and ignores a partial last frame: 1000 bytes of 8-bit mono at 11025 Hz give 4000
// frames at 44100 Hz.
std::size_t ConvertedFrames(const PcmFormat& format, std::size_t bytes, int outputRate) {
    const std::uint64_t inFrames = bytes / static_cast<std::size_t>(format.blockAlign);
    return static_cast<std::size_t>(inFrames * static_cast<std::uint64_t>(outputRate) /
                                    static_cast<std::uint64_t>(format.sampleRate));
}

void ConvertPcmToOutput(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, int outputRate,
                        std::vector<std::int16_t>* out) {
    const std::size_t inFrames = bytes / static_cast<std::size_t>(format.blockAlign);
    const std::size_t outFrames = ConvertedFrames(format, bytes, outputRate);
    out->resize(outFrames * 2);
    // Mono feeds its one channel to both sides.
    const int right = format.channels == 2 ? 1 : 0;
    if (format.sampleRate == outputRate) {
        for (std::size_t i = 0; i < outFrames; ++i) {
            const std::uint8_t* frame = data + i * static_cast<std::size_t>(format.blockAlign);
            (*out)[2 * i] = static_cast<std::int16_t>(SampleAt(format, frame, 0));
            (*out)[2 * i + 1] = static_cast<std::int16_t>(SampleAt(format, frame, right));
        }
        return;
    }
    // Source position of each output frame in 32.32 fixed point.
    const std::uint64_t step =
        (static_cast<std::uint64_t>(format.sampleRate) << 32) / static_cast<std::uint64_t>(outputRate);
    // From 22050 to 44100 Hz the step is one half, so output frame 3 sits at 1.5: halfway between
    // source frames 1 and 2. Both the step and the frame count round down, which keeps index
    // inside the source.
    std::uint64_t pos = 0;
    for (std::size_t i = 0; i < outFrames; ++i, pos += step) {
        const std::size_t index = static_cast<std::size_t>(pos >> 32);
        const std::int64_t frac = static_cast<std::int64_t>((pos >> 16) & 0xFFFF);
        // The last source frame has no successor and is blended with itself.
        const std::size_t next = index + 1 < inFrames ? index + 1 : index;
        const std::uint8_t* a = data + index * static_cast<std::size_t>(format.blockAlign);
        const std::uint8_t* b = data + next * static_cast<std::size_t>(format.blockAlign);
        for (int c = 0; c < 2; ++c) {
            const int channel = c == 0 ? 0 : right;
            const std::int64_t sa = SampleAt(format, a, channel);
            const std::int64_t sb = SampleAt(format, b, channel);
            (*out)[2 * i + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(sa + ((sb - sa) * frac >> 16));
        }
    }
}

} // namespace platform
