/*
 * Skips a music stream by rendering it in pieces of at most 1024 frames into a stack buffer that
 * is cleared before each and never read.
 */
#include "platform/sound/music_source.h"

#include <algorithm>

namespace platform {

void MusicSource::SkipMusic(std::uint64_t frames, int sampleRate) {
    constexpr int kPiece = 1024;
    float scratch[2 * kPiece];
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::uint64_t>(frames, kPiece));
        std::fill(scratch, scratch + 2 * n, 0.0f);
        RenderMusic(scratch, n, sampleRate);
        frames -= static_cast<std::uint64_t>(n);
    }
}

} // namespace platform
