#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <memory>
#include <vector>

#include "platform/services/audio_device.h"

namespace platform::web {

namespace {

// The output's rate (the page asks its audio context for 48 kHz); 0 without Web Audio.
EM_JS(int, page_audio_rate, (), { return Module.page.audioRate(); });
// How many frames the worklet wants now to stay ahead; 0 before it runs.
EM_JS(int, page_audio_wanted, (), { return Module.page.audioWanted(); });
EM_JS(void, page_audio_push, (const std::int16_t* samples, int frames),
      { Module.page.audioPush(HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * frames)); });

constexpr int kBlockFrames = 512;

class PageAudio final : public AudioDevice {
  public:
    bool Open(int* sampleRate, int* bufferFrames) override {
        const int rate = page_audio_rate();
        if (rate <= 0) {
            return false;
        }
        rate_ = rate;
        block_.assign(2 * kBlockFrames, 0);
        open_ = true;
        *sampleRate = rate;
        *bufferFrames = kBlockFrames;
        return true;
    }

    void Close() override { open_ = false; }

    // The game and the mixer share the page's one thread.
    void Lock() override {}
    void Unlock() override {}

    void Pump() {
        if (!open_) {
            return;
        }
        for (int wanted = page_audio_wanted(); wanted > 0; wanted -= kBlockFrames) {
            RenderAudioOutput(block_.data(), kBlockFrames, rate_);
            page_audio_push(block_.data(), kBlockFrames);
        }
    }

  private:
    bool open_ = false;
    int rate_ = 0;
    std::vector<std::int16_t> block_;
};

std::unique_ptr<PageAudio>& Installed() {
    static std::unique_ptr<PageAudio> device;
    return device;
}

} // namespace

void InstallAudio() {
    Installed() = std::make_unique<PageAudio>();
    SetAudioDevice(Installed().get());
}

void UninstallAudio() {
    SetAudioDevice(nullptr);
    Installed().reset();
}

void PumpAudio() {
    if (Installed()) {
        Installed()->Pump();
    }
}

} // namespace platform::web
