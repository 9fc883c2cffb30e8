/*
 * Plays a short tone through the DirectSound calls and judges it by the raw file that SDL's disk
 * driver writes in place of a sound card. The driver and file name come from environment
 * variables, so they are set before the device is made. The sound is released before the file is
 * measured.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/services/audio_output.h"
#include "platform/services/dsound.h"
#include "platform/sdl/sdl_audio.h"

namespace {

using namespace platform;

// SDL's disk driver writes what the device plays, in the device format, to a file.
TEST(SdlMixer, DiskDeviceReceivesTheConvertedEffect) {
    const auto file =
        std::filesystem::temp_directory_path() / ("v2mixer" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const auto device = sdl::CreateAudioDevice();
    SetAudioDevice(device.get());
    DirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    const int rate = AudioOutputSampleRate();
    EXPECT_TRUE(rate == 44100 || rate == 48000);
    EXPECT_LE(AudioOutputBufferFrames(), 1024);

    // 8-bit mono at 11025 Hz: 0.2 s of a 500 Hz tone, converted by SDL.
    std::vector<std::uint8_t> tone(2205);
    // 2205 samples at 11025 Hz are 0.2 s, or 100 periods. Unsigned 8-bit silence is 128, so the
    // tone swings between about 28 and 228 without clipping.
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::uint8_t>(
            128 + 100 * std::sin(2 * M_PI * 500.0 * static_cast<double>(i) / 11025.0));
    }
    const WaveFormat format{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    SoundBufferDesc desc{DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS, static_cast<std::uint32_t>(tone.size()),
                         &format};
    DirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* region = nullptr;
    std::uint32_t bytes = 0;
    ASSERT_EQ(buffer->Lock(0, desc.bufferBytes, &region, &bytes, nullptr, nullptr, 0), DS_OK);
    std::copy(tone.begin(), tone.end(), static_cast<std::uint8_t*>(region));
    ASSERT_EQ(buffer->Unlock(region, bytes, nullptr, 0), DS_OK);
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, 0);
    // Played without the looping flag, the buffer stops by itself, which ends the wait.
    while (buffer->Playing()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    buffer->Release();
    sound->Release();
    EXPECT_FALSE(AudioOutputOpen());
    SetAudioDevice(nullptr);

    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> out((std::filesystem::file_size(file)) / 2);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
    std::filesystem::remove(file);
    int loud = 0;
    int crossings = 0;
    // Steps by two to follow one channel of the interleaved stereo samples.
    for (std::size_t i = 2; i < out.size(); i += 2) {
        loud += std::abs(out[i]) > 15000 ? 1 : 0;
        crossings += (out[i - 2] < 0) != (out[i] < 0) ? 1 : 0;
    }
    // The peak is 100/128 of full scale, about 25600, so some 60% of the tone's rate / 5 frames
    // pass 15000; a quarter of them is enough here.
    EXPECT_GT(loud, rate / 20);
    EXPECT_NEAR(crossings, 200, 20); // 500 Hz for 0.2 s
}

} // namespace
