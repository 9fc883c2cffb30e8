/*
 * Turns elapsed clock time into rendered sound held in memory. Open fixes the starting time, and
 * each later render compares the frames due since then with the frames already done and produces
 * the difference in buffer-sized pieces. The free functions reach the device through one shared
 * pointer, set by the newest device's constructor; without a device they do nothing or return an
 * empty result. Reading the captured samples or the frame count renders nothing by itself, so call
 * RenderAudioUntilNow first to have them current.
 */
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/services/audio_device.h"
#include "platform/services/clock.h"

namespace platform::headless {

namespace {
class MemoryDevice;
MemoryDevice* live = nullptr;

// Microseconds on the current clock: the performance counter where there is
// one, else the multimedia timer.
std::uint64_t NowMicroseconds() {
    std::int64_t frequency = 0;
    std::int64_t count = 0;
    if (QueryPerformanceFrequency(&frequency) && frequency > 0 && QueryPerformanceCounter(&count)) {
        const auto c = static_cast<std::uint64_t>(count);
        const auto f = static_cast<std::uint64_t>(frequency);
        // Whole seconds and the remainder are scaled apart, because count times a million could
        // overflow 64 bits. With c = 25 and f = 10 this gives 2,000,000 + 5,000,000 / 10 =
        // 2,500,000.
        return c / f * 1'000'000u + c % f * 1'000'000u / f;
    }
    return static_cast<std::uint64_t>(timeGetTime()) * 1000u;
}

class MemoryDevice final : public AudioDevice {
  public:
    explicit MemoryDevice(const AudioOptions& options) : options_(options) { live = this; }
    ~MemoryDevice() override {
        // A newer device may have taken over the pointer, which must then survive this one's end.
        if (live == this) {
            live = nullptr;
        }
    }
    MemoryDevice(const MemoryDevice&) = delete;
    MemoryDevice& operator=(const MemoryDevice&) = delete;

    bool Open(int* sampleRate, int* bufferFrames) override {
        std::lock_guard guard(mutex_);
        if (!options_.opens) {
            return false;
        }
        open_ = true;
        startUs_ = NowMicroseconds();
        framesDone_ = 0;
        captured_.clear();
        // Two samples per frame, left and right.
        chunk_.assign(static_cast<std::size_t>(options_.bufferFrames) * 2, 0);
        *sampleRate = options_.sampleRate;
        *bufferFrames = options_.bufferFrames;
        return true;
    }

    void Close() override {
        std::lock_guard guard(mutex_);
        // Must come before open_ is cleared, since RenderDue does nothing on a closed device. The
        // captured samples stay readable afterwards.
        RenderDue();
        open_ = false;
    }

    void Lock() override {
        mutex_.lock();
        // Only the outermost lock renders, so changes made under nested locks share one point in
        // the sound. depth_ is touched only while the mutex is held.
        if (depth_++ == 0) {
            RenderDue();
        }
    }

    void Unlock() override {
        --depth_;
        mutex_.unlock();
    }

    void RenderNow() {
        std::lock_guard guard(mutex_);
        RenderDue();
    }

    // The reference is to the live buffer, which later rendering, Take and Clear change.
    const std::vector<std::int16_t>& Captured() const { return captured_; }
    // Swapping hands the samples over without a copy. framesDone_ stays as it is, so rendering
    // goes on from the same point.
    std::vector<std::int16_t> Take() {
        std::lock_guard guard(mutex_);
        std::vector<std::int16_t> out;
        out.swap(captured_);
        return out;
    }
    void Clear() {
        std::lock_guard guard(mutex_);
        captured_.clear();
    }
    std::uint64_t Frames() const { return framesDone_; }

  private:
    void RenderDue() {
        if (!open_) {
            return;
        }
        const std::uint64_t now = NowMicroseconds();
        if (now < startUs_) {
            startUs_ = now; // the clock was replaced by one that reads earlier
            framesDone_ = 0;
        }
        const std::uint64_t elapsed = now - startUs_;
        const std::uint64_t rate = static_cast<std::uint64_t>(options_.sampleRate);
        // Computed from the whole time since the start, so rounding never adds up. At 44100 Hz,
        // 1,500,000 us gives 44100 + 22050 = 66150 frames.
        const std::uint64_t due = elapsed / 1'000'000u * rate + elapsed % 1'000'000u * rate / 1'000'000u;
        // Nobody hears a long stretch of a device that keeps nothing: all but
        // its end is skipped, so a jump of the clock by hours costs no more
        // than a frame.
        const std::uint64_t tail = rate / 4;
        if (!options_.keepsAudio && due - framesDone_ > tail) {
            // At 44100 Hz the tail is 11025 frames: with 100,000 due and none done, 88,975 are
            // skipped and the loop renders the rest.
            const std::uint64_t skipped = due - framesDone_ - tail;
            SkipAudioOutput(skipped, options_.sampleRate);
            framesDone_ += skipped;
        }
        while (framesDone_ < due) {
            const int n = static_cast<int>(std::min<std::uint64_t>(
                due - framesDone_, static_cast<std::uint64_t>(options_.bufferFrames)));
            RenderAudioOutput(chunk_.data(), n, options_.sampleRate);
            if (options_.keepsAudio) {
                // The last piece may be short, and chunk_ beyond 2 * n then holds older samples.
                captured_.insert(captured_.end(), chunk_.begin(), chunk_.begin() + 2 * n);
            }
            framesDone_ += static_cast<std::uint64_t>(n);
        }
    }

    AudioOptions options_;
    std::recursive_mutex mutex_;
    int depth_ = 0;
    bool open_ = false;
    std::uint64_t startUs_ = 0;
    std::uint64_t framesDone_ = 0;
    std::vector<std::int16_t> chunk_;
    std::vector<std::int16_t> captured_;
};

MemoryDevice* Live() {
    return live;
}

std::unique_ptr<AudioDevice>& InstalledForTest() {
    static std::unique_ptr<AudioDevice> device;
    return device;
}
} // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioOptions& options) {
    return std::make_unique<MemoryDevice>(options);
}

void InstallAudio(const AudioOptions& options) {
    UninstallAudio();
    InstalledForTest() = CreateAudioDevice(options);
    SetAudioDevice(InstalledForTest().get());
}

void UninstallAudio() {
    if (InstalledForTest() != nullptr) {
        // The output lets go of the device before it is destroyed, or it would keep a dangling
        // pointer.
        SetAudioDevice(nullptr);
        InstalledForTest().reset();
    }
}

void RenderAudioUntilNow() {
    if (Live() != nullptr) {
        Live()->RenderNow();
    }
}

const std::vector<std::int16_t>& RenderedAudio() {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::vector<std::int16_t> none;
    return Live() != nullptr ? Live()->Captured() : none;
}

std::vector<std::int16_t> TakeRenderedAudio() {
    return Live() != nullptr ? Live()->Take() : std::vector<std::int16_t>{};
}

void ClearRenderedAudio() {
    if (Live() != nullptr) {
        Live()->Clear();
    }
}

std::uint64_t RenderedFrames() {
    return Live() != nullptr ? Live()->Frames() : 0;
}

} // namespace platform::headless
