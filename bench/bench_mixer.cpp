// The processor time the mixer needs for one second of audio with all eight
// effect buffers sounding and a music stream, as a share of that second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/sound/mixer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kDeviceFrames = 512;

// A music stream that adds a prepared tone, so only mixing is measured.
class ToneMusic final : public platform::MusicSource {
  public:
    ToneMusic() : tone_(2 * kRate) {
        for (std::size_t i = 0; i < tone_.size(); ++i) {
            tone_[i] = 0.2f * std::sin(static_cast<float>(i) * 0.01f);
        }
    }
    void RenderMusic(float* mix, int frames, int) override {
        for (int i = 0; i < 2 * frames; ++i) {
            mix[i] += tone_[pos_];
            pos_ = pos_ + 1 == tone_.size() ? 0 : pos_ + 1;
        }
    }

  private:
    std::vector<float> tone_;
    std::size_t pos_ = 0;
};

void BM_MixOneSecond(benchmark::State& state) {
    platform::Mixer mixer;
    std::vector<platform::MixerVoice> voices(8);
    for (std::size_t v = 0; v < voices.size(); ++v) {
        voices[v].samples.resize(2 * 2 * kRate);
        for (std::size_t i = 0; i < voices[v].samples.size(); ++i) {
            voices[v].samples[i] =
                static_cast<std::int16_t>(6000 * std::sin(static_cast<double>(i * (v + 1)) * 0.003));
        }
        mixer.AddVoice(&voices[v]);
    }
    ToneMusic music;
    mixer.SetMusic(&music);
    std::vector<std::int16_t> device(2 * kDeviceFrames);
    for (auto _ : state) {
        for (platform::MixerVoice& v : voices) {
            v.frame = 0;
            v.playing = true;
        }
        for (int done = 0; done < kRate; done += kDeviceFrames) {
            mixer.Render(device.data(), std::min(kDeviceFrames, kRate - done), kRate);
        }
        benchmark::DoNotOptimize(device.data());
    }
    // Seconds of processor time per second of audio.
    state.counters["share_of_second"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["device_buffer_ms"] = 1000.0 * kDeviceFrames / kRate;
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
