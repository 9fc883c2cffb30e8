/*
 * Gives the game its sound device: Open tries WASAPI first, falls back to a waveOut ring at 44.1
 * kHz, and remembers which one runs so that Close ends the same one. Either path mixes on a thread
 * of its own under the device's recursive lock. Lock and Unlock give the game that same lock, so
 * no buffer is mixed while the game holds it; it must be let go before Close, which joins the
 * thread.
 */
#include "platform/windows/windows_audio.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/debug_output.h"
#include "platform/windows/wasapi_stream.h"

#include <windows.h>

#include <mmsystem.h>

namespace platform::windows {

namespace {
constexpr int kRate = 44100;
// 23 ms a buffer, four in flight: waveOut wants more queued than WASAPI.
constexpr int kBufferFrames = 1024;
constexpr int kBuffers = 4;

// waveOut: a ring of buffers handed back through an event as each is played.
class WaveOut {
  public:
    bool Open(std::recursive_mutex& lock) {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = kRate;
        format.wBitsPerSample = 16;
        // Two channels of two bytes make 4 bytes a frame.
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = kRate * 4;
        event_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (event_ == nullptr ||
            ::waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event_), 0,
                          CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            // With no device, Close skips the waveOut calls and just frees the event.
            device_ = nullptr;
            Close();
            return false;
        }
        // The headers point into this block, so it must not be resized while they are in use: 4 x
        // 1024 x 2 samples, with buffer 1 starting at sample 2048.
        samples_.assign(static_cast<std::size_t>(kBuffers) * kBufferFrames * 2, 0);
        for (int i = 0; i < kBuffers; ++i) {
            WAVEHDR& h = headers_[i];
            h = {};
            h.lpData =
                reinterpret_cast<LPSTR>(samples_.data() + static_cast<std::size_t>(i) * kBufferFrames * 2);
            h.dwBufferLength = kBufferFrames * 4;
            ::waveOutPrepareHeader(device_, &h, sizeof h);
            h.dwFlags |= WHDR_DONE; // free to fill
        }
        // Run ends at once if it finds this false, so it is set before the thread starts.
        running_ = true;
        thread_ = std::thread([this, &lock] { Run(lock); });
        return true;
    }

    void Close() {
        // The thread writes to the device, so it is joined before the device goes. The reset then
        // hands back queued buffers, which cannot be unprepared while the device holds them. Each
        // step checks its own member, so a half-finished Open can be closed too.
        running_ = false;
        if (event_ != nullptr) {
            ::SetEvent(event_);
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        if (device_ != nullptr) {
            ::waveOutReset(device_);
            for (WAVEHDR& h : headers_) {
                ::waveOutUnprepareHeader(device_, &h, sizeof h);
            }
            ::waveOutClose(device_);
            device_ = nullptr;
        }
        if (event_ != nullptr) {
            ::CloseHandle(event_);
            event_ = nullptr;
        }
    }

  private:
    void Run(std::recursive_mutex& lock) {
        while (running_) {
            for (WAVEHDR& h : headers_) {
                if ((h.dwFlags & WHDR_DONE) == 0 || !running_) {
                    continue;
                }
                {
                    const std::lock_guard<std::recursive_mutex> hold(lock);
                    RenderAudioOutput(reinterpret_cast<std::int16_t*>(h.lpData), kBufferFrames, kRate);
                }
                // Lowered before the write: doing it afterwards could wipe out the mark the device
                // sets once the buffer is played.
                h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
                ::waveOutWrite(device_, &h, sizeof h);
            }
            ::WaitForSingleObject(event_, 100);
        }
    }

    HWAVEOUT device_ = nullptr;
    HANDLE event_ = nullptr;
    std::vector<std::int16_t> samples_;
    WAVEHDR headers_[kBuffers] = {};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

class Device final : public AudioDevice {
  public:
    bool Open(int* sampleRate, int* bufferFrames) override {
        if (wasapi_.Open(lock_, sampleRate, bufferFrames)) {
            OutputDebugStringA("audio: WASAPI, shared mode\n");
            open_ = Path::Wasapi;
            return true;
        }
        if (waveOut_.Open(lock_)) {
            OutputDebugStringA("audio: waveOut\n");
            *sampleRate = kRate;
            *bufferFrames = kBufferFrames;
            open_ = Path::WaveOut;
            return true;
        }
        OutputDebugStringA("audio: no device opens\n");
        return false;
    }
    void Close() override {
        if (open_ == Path::Wasapi) {
            wasapi_.Close();
        } else if (open_ == Path::WaveOut) {
            waveOut_.Close();
        }
        open_ = Path::None;
    }
    void Lock() override { lock_.lock(); }
    void Unlock() override { lock_.unlock(); }
    ~Device() override { Close(); }

  private:
    enum class Path { None, Wasapi, WaveOut };
    // Declared before both outputs, so it is destroyed after them; their threads borrow it.
    std::recursive_mutex lock_;
    WasapiStream wasapi_;
    WaveOut waveOut_;
    Path open_ = Path::None;
};
} // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice() {
    return std::make_unique<Device>();
}

} // namespace platform::windows
