/*
 * Plays the mixed sound through one SDL device and converts sound data to the output's format.
 * Open starts the device; from then until Close, SDL calls Callback on its own thread, which has
 * RenderAudioOutput fill the buffer. The callback reads the settled rate through a pointer to
 * rate_, so the object must outlive the open device. ConvertPcm uses none of this state.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstring>
#include <memory>

#include "platform/sdl/sdl_init.h"
#include "platform/services/audio_device.h"
#include "platform/services/debug_output.h"

namespace platform::sdl {

namespace {
constexpr int kWantedRate = 44100;
// 23 ms at 44.1 kHz: a sound still starts within about a frame and a half of
// its cause, and the audio thread wakes half as often as with 512.
constexpr int kBufferFrames = 1024;

// A frame is two 16-bit samples, 4 bytes, so a buffer of 4096 bytes asks for 1024 frames.
void Callback(void* userdata, Uint8* stream, int len) {
    const int rate = *static_cast<const int*>(userdata);
    RenderAudioOutput(reinterpret_cast<std::int16_t*>(stream), len / 4, rate);
}

class SdlDevice final : public AudioDevice {
  public:
    bool Open(int* sampleRate, int* bufferFrames) override {
        if (!AcquireSubsystems(SDL_INIT_AUDIO)) {
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = kWantedRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kBufferFrames;
        want.callback = Callback;
        want.userdata = &rate_;
        SDL_AudioSpec have{};
        // Take 48 kHz where the device prefers it; any other rate SDL converts for us.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        // A device that settles on, say, 96000 Hz is closed and opened again with no change
        // allowed: have.freq is then 44100 and SDL resamples.
        if (id_ != 0 && have.freq != 44100 && have.freq != 48000) {
            SDL_CloseAudioDevice(id_);
            id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        if (id_ == 0) {
            OutputDebugStringA("audio: no device opens: ");
            OutputDebugStringA(LastError());
            OutputDebugStringA("\n");
            ReleaseSubsystems(SDL_INIT_AUDIO);
            return false;
        }
        // SDL opens a device paused, so rate_ is final before the callback can first read it.
        rate_ = have.freq;
        *sampleRate = have.freq;
        *bufferFrames = have.samples;
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

    void Close() override {
        if (id_ != 0) {
            SDL_CloseAudioDevice(id_);
            id_ = 0;
            ReleaseSubsystems(SDL_INIT_AUDIO);
        }
    }

    void Lock() override { SDL_LockAudioDevice(id_); }
    void Unlock() override { SDL_UnlockAudioDevice(id_); }

    bool ConvertPcm(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, int outputRate,
                    std::vector<std::int16_t>* out) override {
        // Drops a partial block at the end: 10 bytes with a blockAlign of 4 give 8. blockAlign
        // must not be 0.
        const std::size_t whole =
            bytes / static_cast<std::size_t>(format.blockAlign) * static_cast<std::size_t>(format.blockAlign);
        SDL_AudioCVT cvt;
        const int built = SDL_BuildAudioCVT(&cvt, format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                                            static_cast<Uint8>(format.channels), format.sampleRate,
                                            AUDIO_S16SYS, 2, outputRate);
        // SDL counts the converted bytes in an int, so the input times its growth factor must fit
        // one.
        if (built < 0 ||
            whole > static_cast<std::size_t>(SDL_MAX_SINT32 / (cvt.len_mult > 0 ? cvt.len_mult : 1))) {
            return false;
        }
        // SDL converts in place, so the buffer needs room for the largest intermediate step,
        // len_mult times the input.
        std::vector<Uint8> work(whole * static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
        std::memcpy(work.data(), data, whole);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(whole);
        if (built == 1 && SDL_ConvertAudio(&cvt) != 0) {
            return false;
        }
        // When the formats already match, built is 0 and the input passes through unchanged.
        const std::size_t outBytes = built == 1 ? static_cast<std::size_t>(cvt.len_cvt) : whole;
        out->resize(outBytes / 2);
        std::memcpy(out->data(), work.data(), out->size() * 2);
        return true;
    }

  private:
    SDL_AudioDeviceID id_ = 0;
    int rate_ = kWantedRate;
};

} // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice() {
    return std::make_unique<SdlDevice>();
}

} // namespace platform::sdl
