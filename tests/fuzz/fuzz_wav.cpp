// Feeds arbitrary bytes to the WAV reader as a file, then through the sound
// effects' path behind it: a static buffer sized and described by the file,
// filled from it, played and mixed into the headless output.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "platform/services/clock.h"
#include "platform/services/dsound.h"
#include "platform/headless/headless_audio.h"

namespace {
// A local static is built on first use and lives until the program ends, so the pointer handed to
// SetClockSource stays valid from one input to the next.
platform::VirtualClock& Clock() {
    static platform::VirtualClock clock;
    return clock;
}

const std::string& FilePath() {
    // The lambda runs once, on the first input, and so also sets up the clock and the audio output
    // before anything uses them. The process id gives fuzzers running side by side a file each.
    static const std::string path = [] {
        platform::SetClockSource(&Clock());
        platform::headless::InstallAudio({.sampleRate = 22050, .bufferFrames = 256});
        return "/tmp/velmora2-fuzz-wav-" + std::to_string(::getpid()) + ".wav";
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FilePath();
    // Mode "wb" cuts the file to nothing first, so no bytes of a longer earlier input are left
    // behind a shorter one.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    WaveFile wave;
    if (!wave.Open(path.c_str())) {
        return 0;
    }
    platform::DirectSound* sound = nullptr;
    if (platform::DirectSoundCreate(nullptr, &sound, nullptr) != platform::DS_OK) {
        return 0;
    }
    platform::SoundBufferDesc desc;
    desc.flags = platform::DSBCAPS_STATIC | platform::DSBCAPS_GLOBALFOCUS;
    desc.bufferBytes = wave.GetSize();
    desc.format = wave.GetFormat();
    platform::DirectSoundBuffer* buffer = nullptr;
    if (sound->CreateSoundBuffer(&desc, &buffer, nullptr) == platform::DS_OK) {
        const std::uint32_t n = wave.GetSize();
        wave.Reset();
        void* region1 = nullptr;
        void* region2 = nullptr;
        std::uint32_t bytes1 = 0;
        std::uint32_t bytes2 = 0;
        // Locking from 0 over the full buffer size never wraps round the end, so the whole range
        // lies in the first region and the second can be given back as null with 0 bytes.
        if (buffer->Lock(0, n, &region1, &bytes1, &region2, &bytes2, 0) == platform::DS_OK) {
            wave.Read(region1, n);
            buffer->Unlock(region1, n, nullptr, 0);
        }
        buffer->SetCurrentPosition(0);
        buffer->Play(0, 0, 0);
        // 30 ms at 22050 Hz are about 661 frames, more than two of the 256-frame buffers, so the
        // mixing really runs.
        Clock().AdvanceMilliseconds(30);
        platform::headless::RenderAudioUntilNow();
        // The output outlives the input, so what was rendered is dropped here and does not pile up
        // over many runs.
        platform::headless::ClearRenderedAudio();
        buffer->Release();
    }
    sound->Release();
    return 0;
}
