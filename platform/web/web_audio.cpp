#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>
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
// How many of the last frames pushed are surely still unplayed by the time a
// message reaches the output: a sound started now may begin that far back.
EM_JS(int, page_audio_reach, (), { return Module.page.audioReach(); });
// Adds `frames` frames to the last that many pushed.
EM_JS(void, page_audio_add_early, (const std::int16_t* samples, int frames),
      { Module.page.audioAddEarly(HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * frames)); });

constexpr int kBlockFrames = 512;
// The most the page asks for at once (its lead for a ScriptProcessor), sent
// in one message.
constexpr int kMostFrames = 8192;

class PageAudio;
PageAudio* live = nullptr; // the device the game's waits pump

class PageAudio final : public AudioDevice {
  public:
    PageAudio() { live = this; }
    ~PageAudio() override { live = nullptr; }
    PageAudio(const PageAudio&) = delete;
    PageAudio& operator=(const PageAudio&) = delete;

    bool Open(int* sampleRate, int* bufferFrames) override {
        const int rate = page_audio_rate();
        if (rate <= 0) {
            return false;
        }
        rate_ = rate;
        block_.assign(2 * static_cast<std::size_t>(kMostFrames), 0);
        early_.assign(2 * static_cast<std::size_t>(kMostFrames), 0);
        open_ = true;
        *sampleRate = rate;
        *bufferFrames = kBlockFrames;
        return true;
    }

    void Close() override { open_ = false; }

    // The game and the mixer share the page's one thread.
    void Lock() override {}
    void Unlock() override {}

    // Mixes what the page wants to stay ahead. The mix is handed out well
    // ahead of the ear so that a late frame never starves the output; a sound
    // the game started since the last pump is fitted into what is still
    // unplayed of that lead, so that it is heard without waiting behind it.
    void Pump() {
        if (!open_) {
            return;
        }
        const int wanted = std::min(page_audio_wanted(), kMostFrames);
        if (wanted <= 0) {
            return;
        }
        const int reach = std::min(page_audio_reach(), kMostFrames);
        const bool early =
            RenderAudioOutputWithStarts(block_.data(), kBlockFrames, early_.data(), reach, rate_);
        int frames = kBlockFrames;
        for (; frames < wanted; frames += kBlockFrames) {
            RenderAudioOutput(block_.data() + 2 * static_cast<std::ptrdiff_t>(frames), kBlockFrames, rate_);
        }
        if (early) {
            page_audio_add_early(early_.data(), reach);
        }
        page_audio_push(block_.data(), frames);
    }

  private:
    bool open_ = false;
    int rate_ = 0;
    std::vector<std::int16_t> block_;
    std::vector<std::int16_t> early_;
};

} // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice() {
    return std::make_unique<PageAudio>();
}

void PumpAudio() {
    if (live != nullptr) {
        live->Pump();
    }
}

} // namespace platform::web
