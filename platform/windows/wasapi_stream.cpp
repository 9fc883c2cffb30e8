/*
 * Plays the shared mixer's sound through the default output in that endpoint's own mix format,
 * from a thread that lives from Open to Close. Open starts the thread and waits on a promise; the
 * thread sets up the client, answers with its rate (0 for failure) and buffer size, then sleeps
 * until the device wants more. On waking it mixes 16-bit stereo under the caller's lock and copies
 * it out as float or PCM. Close signals, joins, and only then frees the stop event both threads
 * use.
 */
#include "platform/windows/wasapi_stream.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "platform/services/audio_device.h"

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

namespace platform::windows {

namespace {
// Releases its COM pointer at the end of the scope. Several in one scope go in the reverse order
// of their declaration, so the render client goes first and the enumerator last.
template <typename T> struct Released {
    T* p = nullptr;
    ~Released() {
        if (p != nullptr) {
            p->Release();
        }
    }
};

// The sub-formats of an extensible format are the plain format tags in a
// fixed GUID, {0000xxxx-0000-0010-8000-00AA00389B71}.
bool IsSubFormat(const GUID& format, WORD tag) {
    static constexpr unsigned char kTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return format.Data1 == tag && format.Data2 == 0 && format.Data3 == 0x10 &&
           std::memcmp(format.Data4, kTail, sizeof kTail) == 0;
}

constexpr REFERENCE_TIME kBufferTime = 400'000; // 40 ms, in 100 ns units
} // namespace

struct WasapiStream::Parts {
    std::thread thread;
    std::atomic<bool> running{false};
    HANDLE stop = nullptr;
};

WasapiStream::WasapiStream() = default;
WasapiStream::~WasapiStream() {
    Close();
}

// Everything COM is made, used and released on the audio thread; Open waits
// for it to say whether the stream started.
bool WasapiStream::Open(std::recursive_mutex& lock, int* sampleRate, int* bufferFrames) {
    Close();
    parts_ = std::make_unique<Parts>();
    parts_->stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::promise<std::pair<int, int>> started;
    auto result = started.get_future();
    Parts* parts = parts_.get();
    // The promise lives on Open's stack, which the wait for the result keeps in place until it is
    // answered. The lock is borrowed for the thread's whole life, so it must outlive the stream.
    parts_->thread = std::thread([parts, &lock, &started] {
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // This inner scope releases the COM objects before CoUninitialize ends COM for the
            // thread.
            Released<IMMDeviceEnumerator> devices;
            Released<IMMDevice> endpoint;
            Released<IAudioClient> client;
            Released<IAudioRenderClient> render;
            WAVEFORMATEX* mix = nullptr;
            HANDLE ready = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
            UINT32 size = 0;
            bool ok = ready != nullptr &&
                      SUCCEEDED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                                   __uuidof(IMMDeviceEnumerator),
                                                   reinterpret_cast<void**>(&devices.p))) &&
                      SUCCEEDED(devices.p->GetDefaultAudioEndpoint(eRender, eConsole, &endpoint.p)) &&
                      SUCCEEDED(endpoint.p->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                                     reinterpret_cast<void**>(&client.p))) &&
                      SUCCEEDED(client.p->GetMixFormat(&mix));
            bool isFloat = false;
            if (ok) {
                const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mix);
                // The sub-format lies in the 22 bytes that follow a plain WAVEFORMATEX; a smaller
                // cbSize means it is not there to read.
                const bool extended = mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22;
                isFloat = mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                          (extended && IsSubFormat(extensible->SubFormat, WAVE_FORMAT_IEEE_FLOAT));
                const bool isPcm = mix->wFormatTag == WAVE_FORMAT_PCM ||
                                   (extended && IsSubFormat(extensible->SubFormat, WAVE_FORMAT_PCM));
                // Float of 32 bits or PCM of 16, at least two channels: what the mixer's
                // stereo 16-bit goes into without a converter of its own.
                ok = mix->nChannels >= 2 &&
                     ((isFloat && mix->wBitsPerSample == 32) || (isPcm && mix->wBitsPerSample == 16));
            }
            ok = ok &&
                 SUCCEEDED(client.p->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                                kBufferTime, 0, mix, nullptr)) &&
                 SUCCEEDED(client.p->SetEventHandle(ready)) && SUCCEEDED(client.p->GetBufferSize(&size)) &&
                 SUCCEEDED(
                     client.p->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render.p)));
            const int rate = ok ? static_cast<int>(mix->nSamplesPerSec) : 0;
            const int channels = ok ? mix->nChannels : 0;
            // Two samples a frame for a whole buffer, the most one pass can ask for: 1920 frames
            // need 3840 samples.
            std::vector<std::int16_t> stereo(static_cast<std::size_t>(size) * 2);
            ok = ok && SUCCEEDED(client.p->Start());
            // Set before the promise is answered: Close can run as soon as Open returns, and a
            // later store of true would undo its false.
            parts->running = ok;
            started.set_value({ok ? rate : 0, static_cast<int>(size)});
            const HANDLE waits[2] = {parts->stop, ready};
            while (ok && parts->running) {
                // The stop event stands first, so it wins when both are signalled. A timeout after
                // 200 ms falls through and fills whatever room there is.
                if (::WaitForMultipleObjects(2, waits, FALSE, 200) == WAIT_OBJECT_0) {
                    break;
                }
                UINT32 padding = 0;
                BYTE* data = nullptr;
                if (FAILED(client.p->GetCurrentPadding(&padding)) || padding >= size) {
                    continue;
                }
                // Padding is what is queued but not yet played: 480 of 1920 frames leave room for
                // 1440.
                const UINT32 frames = size - padding;
                if (FAILED(render.p->GetBuffer(frames, &data))) {
                    continue;
                }
                {
                    const std::lock_guard<std::recursive_mutex> hold(lock);
                    RenderAudioOutput(stereo.data(), static_cast<int>(frames), rate);
                }
                for (UINT32 f = 0; f < frames; ++f) {
                    for (int c = 0; c < channels; ++c) {
                        // Further channels than two stay silent.
                        const std::int16_t s = c < 2 ? stereo[static_cast<std::size_t>(f) * 2 + c] : 0;
                        // Samples are interleaved: with 6 channels, frame 2, channel 1 is sample
                        // 13, which is byte 52 as float.
                        const std::size_t at = static_cast<std::size_t>(f) * channels + c;
                        if (isFloat) {
                            const float v = static_cast<float>(s) / 32768.0f;
                            std::memcpy(data + at * 4, &v, 4);
                        } else {
                            std::memcpy(data + at * 2, &s, 2);
                        }
                    }
                }
                render.p->ReleaseBuffer(frames, 0);
            }
            if (ok) {
                client.p->Stop();
            }
            if (mix != nullptr) {
                ::CoTaskMemFree(mix);
            }
            if (ready != nullptr) {
                ::CloseHandle(ready);
            }
        }
        if (SUCCEEDED(com)) {
            ::CoUninitialize();
        }
    });
    const auto [rate, frames] = result.get();
    // A failed start skips the playing loop, so Close here joins a thread that is already on its
    // way out.
    if (rate == 0) {
        Close();
        return false;
    }
    *sampleRate = rate;
    *bufferFrames = frames;
    return true;
}

// The caller must not hold the render lock: the thread may be waiting for it, and the join would
// then never return. Closing twice, or before Open, does nothing.
void WasapiStream::Close() {
    if (parts_ == nullptr) {
        return;
    }
    parts_->running = false;
    if (parts_->stop != nullptr) {
        ::SetEvent(parts_->stop);
    }
    if (parts_->thread.joinable()) {
        parts_->thread.join();
    }
    if (parts_->stop != nullptr) {
        ::CloseHandle(parts_->stop);
    }
    parts_.reset();
}

} // namespace platform::windows
