/*
 * Sums the music and the playing voices in float chunks, limits the sum and writes 16-bit samples.
 * Render is the plain path; RenderWithStarts first runs the newly started voices ahead through
 * MixVoices, then calls Render, which carries on from where they have got to. The voice list holds
 * plain pointers that the mixer does not own, so a voice must be removed before it is destroyed.
 */
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr int kChunkFrames = 256;
constexpr float kToFloat = 1.0f / 32768.0f;
} // namespace

void Mixer::AddVoice(MixerVoice* voice) {
    // A voice listed twice would be added twice and move on at double speed.
    if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) {
        voices_.push_back(voice);
    }
}

void Mixer::RemoveVoice(MixerVoice* voice) {
    std::erase(voices_, voice);
}

void Mixer::MixVoices(float* mix, int frames, bool startedOnly) {
    for (MixerVoice* voice : voices_) {
        if (!voice->playing || (startedOnly && !voice->started)) {
            continue;
        }
        const std::size_t total = voice->samples.size() / 2;
        // The inner min keeps the unsigned subtraction from wrapping if the position lies past the
        // end; count is then 0 and the voice is rewound below.
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(frames), total - std::min(total, voice->frame));
        const std::int16_t* src = voice->samples.data() + 2 * voice->frame;
        for (std::size_t i = 0; i < 2 * count; ++i) {
            mix[i] += static_cast<float>(src[i]) * kToFloat;
        }
        voice->frame += count;
        if (voice->frame >= total) {
            voice->frame = 0;
            voice->playing = false;
        }
    }
}

void Mixer::Render(std::int16_t* out, int frames, int sampleRate) {
    float mix[kChunkFrames * 2];
    while (frames > 0) {
        const int n = std::min(frames, kChunkFrames);
        std::fill(mix, mix + 2 * n, 0.0f);
        if (music_ != nullptr) {
            music_->RenderMusic(mix, n, sampleRate);
        }
        MixVoices(mix, n, false);
        // Runs even when nothing plays, because the last frames of earlier sound are still in its
        // delay line.
        limiter_.Process(mix, n, sampleRate);
        // The limiter keeps every sample below its ceiling, well inside 16 bits.
        for (int i = 0; i < 2 * n; ++i) {
            out[i] = static_cast<std::int16_t>(std::lrint(mix[i] * 32768.0f));
        }
        out += 2 * n;
        frames -= n;
    }
    // Cleared only after all chunks, and so after both early passes of RenderWithStarts, which
    // rely on the flag.
    for (MixerVoice* voice : voices_) {
        voice->started = false;
    }
}

bool Mixer::RenderWithStarts(std::int16_t* out, int frames, std::int16_t* early, int earlyFrames,
                             int sampleRate) {
    const bool any = earlyFrames > 0 && frames >= kLimiterDelayFrames &&
                     std::any_of(voices_.begin(), voices_.end(),
                                 [](const MixerVoice* v) { return v->playing && v->started; });
    if (!any) {
        Render(out, frames, sampleRate);
        return false;
    }
    // The started voices alone, unlimited: first what goes before `out`, then
    // what the limiter's delay still holds back at the start of `out`.
    float mix[kChunkFrames * 2];
    // These sums bypass the limiter or are added after it, so they can leave the 16-bit range: 1.0
    // would give 32768 and is clamped to 32767.
    const auto toPcm = [](float v) {
        return static_cast<std::int16_t>(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L));
    };
    for (int done = 0; done < earlyFrames;) {
        const int n = std::min(earlyFrames - done, kChunkFrames);
        std::fill(mix, mix + 2 * n, 0.0f);
        MixVoices(mix, n, true);
        std::transform(mix, mix + 2 * n, early + 2 * static_cast<std::ptrdiff_t>(done), toPcm);
        done += n;
    }
    // Must come before Render, which moves the voices on and clears their flags. With 480 early
    // frames, a voice's frames 480 to 543 go here, and Render continues at 544, which leaves the
    // limiter at frame 64 of `out`.
    float held[kLimiterDelayFrames * 2] = {};
    MixVoices(held, kLimiterDelayFrames, true);
    Render(out, frames, sampleRate);
    for (int i = 0; i < 2 * kLimiterDelayFrames; ++i) {
        out[i] = toPcm(static_cast<float>(out[i]) * kToFloat + held[i]);
    }
    return true;
}

void Mixer::Skip(std::uint64_t frames, int sampleRate) {
    if (music_ != nullptr) {
        music_->SkipMusic(frames, sampleRate);
    }
    for (MixerVoice* voice : voices_) {
        if (!voice->playing) {
            continue;
        }
        const std::size_t total = voice->samples.size() / 2;
        // Comparing with the remainder avoids overflow for a large skip. Landing exactly on the
        // end stops and rewinds the voice, as mixing does.
        if (voice->frame >= total || frames >= total - voice->frame) {
            voice->frame = 0;
            voice->playing = false;
        } else {
            voice->frame += static_cast<std::size_t>(frames);
        }
    }
    limiter_.Reset();
}

// Never destroyed, for the same reason as the output: a device thread may
// still render while the process is being torn down.
Mixer& OutputMixer() {
    static Mixer* mixer = new Mixer;
    return *mixer;
}

} // namespace platform
