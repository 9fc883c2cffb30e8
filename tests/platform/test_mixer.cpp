#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio_events.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/dsound.h"
#include "platform/fault.h"
#include "platform/headless/headless_audio.h"
#include "platform/mixer.h"
#include "platform/window.h"

namespace {

using namespace platform;

// A headless output on a virtual clock, a sound object and a window for it.
class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetClockSource(&clock);
        headless::InstallAudio({});
        ResetSoundBufferNumbers();
        SetAudioEventListener([this](const AudioEvent& e) { events.push_back(e); });
        ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    }
    void TearDown() override {
        for (DirectSoundBuffer* b : buffers) {
            b->Release();
        }
        if (sound != nullptr) {
            sound->Release();
        }
        EXPECT_FALSE(AudioOutputOpen());
        SetAudioEventListener(nullptr);
        headless::UninstallAudio();
        SetClockSource(nullptr);
        ClearInjectedFailures();
    }

    // A filled buffer of these sample bytes in this format.
    DirectSoundBuffer* Buffer(WaveFormat f, const std::vector<std::uint8_t>& bytes) {
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS;
        desc.bufferBytes = static_cast<std::uint32_t>(bytes.size());
        desc.format = &f;
        DirectSoundBuffer* b = nullptr;
        EXPECT_EQ(sound->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        if (b == nullptr) {
            return nullptr;
        }
        void* r1 = nullptr;
        void* r2 = nullptr;
        std::uint32_t n1 = 0;
        std::uint32_t n2 = 0;
        EXPECT_EQ(b->Lock(0, desc.bufferBytes, &r1, &n1, &r2, &n2, 0), DS_OK);
        EXPECT_EQ(n1, desc.bufferBytes);
        EXPECT_EQ(n2, 0u);
        std::memcpy(r1, bytes.data(), bytes.size());
        EXPECT_EQ(b->Unlock(r1, n1, nullptr, 0), DS_OK);
        buffers.push_back(b);
        return b;
    }

    static WaveFormat Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
        const auto align = static_cast<std::uint16_t>(channels * bits / 8);
        return WaveFormat{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
    }
    static std::vector<std::uint8_t> Mono16(const std::vector<std::int16_t>& v) {
        std::vector<std::uint8_t> out(v.size() * 2);
        std::memcpy(out.data(), v.data(), out.size());
        return out;
    }
    // Frames [from, from + n) of what was rendered, as (L, R) pairs.
    std::vector<std::int16_t> Rendered(std::size_t from, std::size_t n) {
        headless::RenderAudioUntilNow();
        const auto& all = headless::RenderedAudio();
        EXPECT_GE(all.size(), 2 * (from + n));
        return std::vector<std::int16_t>(all.begin() + static_cast<std::ptrdiff_t>(2 * from),
                                         all.begin() + static_cast<std::ptrdiff_t>(2 * (from + n)));
    }
    void Advance(int ms) { clock.AdvanceMilliseconds(static_cast<std::uint64_t>(ms)); }

    VirtualClock clock;
    DirectSound* sound = nullptr;
    std::vector<DirectSoundBuffer*> buffers;
    std::vector<AudioEvent> events;
};

std::vector<std::int16_t> Ramp(int n, int step) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i + 1) * step);
    }
    return v;
}

TEST_F(MixerTest, PlayStartsAtTheFirstSampleAtItsClockTime) {
    const auto ramp = Ramp(1000, 13);
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16(ramp));
    Advance(100);
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    EXPECT_TRUE(b->Playing());
    Advance(100);
    const auto out = Rendered(0, 8820);
    for (std::size_t i = 0; i < 4410; ++i) {
        ASSERT_EQ(out[2 * i], 0) << i;
    }
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(out[2 * (4410 + i)], ramp[i]) << i;
        ASSERT_EQ(out[2 * (4410 + i) + 1], ramp[i]) << i;
    }
    EXPECT_EQ(out[2 * 5410], 0);
    EXPECT_FALSE(b->Playing());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AudioEventKind::SoundStart);
    EXPECT_EQ(events[0].index, 0);
}

TEST_F(MixerTest, ReplayingASoundingBufferRestartsItWithoutASecondCopy) {
    const std::vector<std::int16_t> level(44100, 1000);
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16(level));
    b->Play(0, 0, 0);
    Advance(500);
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    Advance(1200);
    const auto out = Rendered(0, 44100 * 17 / 10);
    for (std::size_t i = 0; i < 22050 + 44100; ++i) {
        ASSERT_EQ(out[2 * i], 1000) << i;
    }
    EXPECT_EQ(out[2 * (22050 + 44100)], 0);
}

TEST_F(MixerTest, StopCutsASoundingBufferAndReportsOnlyThen) {
    DirectSoundBuffer* silent = Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(100, 5)));
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(44100, 500)));
    silent->Stop();
    b->Play(0, 0, 0);
    Advance(10);
    b->Stop();
    Advance(10);
    const auto out = Rendered(0, 882);
    EXPECT_EQ(out[2 * 440], 500);
    EXPECT_EQ(out[2 * 441], 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AudioEventKind::SoundStart);
    EXPECT_EQ(events[1].kind, AudioEventKind::SoundStop);
    EXPECT_EQ(events[1].index, 1);
}

TEST_F(MixerTest, EightBuffersMixAndClipNeverWrap) {
    for (int i = 0; i < 8; ++i) {
        Buffer(Pcm(1, 44100, 16),
               Mono16(std::vector<std::int16_t>(100, static_cast<std::int16_t>(i < 4 ? 100 : 10000))));
    }
    for (DirectSoundBuffer* b : buffers) {
        b->Play(0, 0, 0);
    }
    Advance(1);
    auto out = Rendered(0, 44);
    EXPECT_EQ(out[0], 32767);
    for (int i = 4; i < 8; ++i) {
        buffers[static_cast<std::size_t>(i)]->Stop();
    }
    for (int i = 0; i < 4; ++i) {
        buffers[static_cast<std::size_t>(i)]->SetCurrentPosition(0);
    }
    Advance(1);
    out = Rendered(44, 44);
    EXPECT_EQ(out[0], 400);
}

TEST_F(MixerTest, NegativeOverloadClipsToTheLowestSample) {
    Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(100, -30000)));
    Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(100, -30000)));
    buffers[0]->Play(0, 0, 0);
    buffers[1]->Play(0, 0, 0);
    Advance(1);
    EXPECT_EQ(Rendered(0, 1)[0], -32768);
}

class ConstantMusic final : public MusicSource {
  public:
    void RenderMusic(float* mix, int frames, int sampleRate) override {
        rate = sampleRate;
        for (int i = 0; i < 2 * frames; ++i) {
            mix[i] += 0.25f;
        }
    }
    int rate = 0;
};

TEST_F(MixerTest, MusicIsMixedUnderTheEffects) {
    ConstantMusic music;
    SetMusicSource(&music);
    Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(10, 100)))->Play(0, 0, 0);
    Advance(1);
    const auto out = Rendered(0, 20);
    SetMusicSource(nullptr);
    EXPECT_EQ(music.rate, 44100);
    EXPECT_EQ(out[0], 8192 + 100);
    EXPECT_EQ(out[2 * 19], 8192);
}

// Each layout a WAV file can carry plays its samples at the output's rate.
struct FormatCase {
    const char* name;
    std::uint16_t channels;
    std::uint16_t bits;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> left, right; // the first output frames
};

TEST_F(MixerTest, EveryPcmLayoutPlaysRight) {
    const std::vector<FormatCase> cases = {
        {"8-bit mono",
         1,
         8,
         {0x80, 0xFF, 0x00, 0xC0},
         {0, 127 * 256, -32768, 64 * 256},
         {0, 127 * 256, -32768, 64 * 256}},
        {"8-bit stereo", 2, 8, {0x90, 0x70, 0x00, 0xFF}, {16 * 256, -32768}, {-16 * 256, 127 * 256}},
        {"16-bit mono",
         1,
         16,
         Mono16({1, -2, 32767, -32768}),
         {1, -2, 32767, -32768},
         {1, -2, 32767, -32768}},
        {"16-bit stereo", 2, 16, Mono16({100, -100, 7, 9}), {100, 7}, {-100, 9}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        DirectSoundBuffer* b = Buffer(Pcm(c.channels, 44100, c.bits), c.bytes);
        headless::RenderAudioUntilNow();
        headless::ClearRenderedAudio();
        b->Play(0, 0, 0);
        Advance(1);
        const auto out = Rendered(0, c.left.size() + 1);
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(out[2 * i], c.left[i]) << i;
            EXPECT_EQ(out[2 * i + 1], c.right[i]) << i;
        }
        EXPECT_EQ(out[2 * c.left.size()], 0);
    }
}

TEST_F(MixerTest, OtherRatesKeepTheirDurationAndPitch) {
    // 22050 Hz: a 1 kHz tone of 0.1 s
    std::vector<std::int16_t> tone(2205);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] =
            static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / 22050.0));
    }
    Buffer(Pcm(1, 22050, 16), Mono16(tone))->Play(0, 0, 0);
    Advance(200);
    const auto out = Rendered(0, 8820);
    int last = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < 8820; ++i) {
        if (out[2 * i] != 0) {
            last = static_cast<int>(i);
        }
        if (i > 0 && (out[2 * i - 2] < 0) != (out[2 * i] < 0)) {
            ++crossings;
        }
    }
    EXPECT_NEAR(last, 4410, 3);
    EXPECT_NEAR(crossings, 200, 3);
}

TEST_F(MixerTest, RecordsTheMixerCannotPlayAreRefused) {
    struct Bad {
        const char* name;
        WaveFormat format;
    };
    const std::vector<Bad> bad = {
        {"no channels", {1, 0, 44100, 0, 0, 16, 0}},
        {"three channels", {1, 3, 44100, 264600, 6, 16, 0}},
        {"rate 0", {1, 1, 0, 0, 2, 16, 0}},
        {"24 bits", {1, 1, 44100, 132300, 3, 24, 0}},
        {"12 bits", {1, 1, 44100, 88200, 2, 12, 0}},
        {"alignment 4 for mono 16", {1, 1, 44100, 176400, 4, 16, 0}},
        {"not PCM", {3, 1, 44100, 176400, 4, 32, 0}},
        {"rate beyond 200000", {1, 1, 400000, 800000, 2, 16, 0}},
    };
    for (const Bad& b : bad) {
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS;
        desc.bufferBytes = 64;
        desc.format = &b.format;
        DirectSoundBuffer* out = reinterpret_cast<DirectSoundBuffer*>(&desc);
        EXPECT_EQ(sound->CreateSoundBuffer(&desc, &out, nullptr), DSERR_BADFORMAT) << b.name;
        EXPECT_EQ(out, nullptr) << b.name;
    }
}

TEST_F(MixerTest, EveryOperationCanBeMadeToFail) {
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16({1, 2, 3}));
    InjectFailure("SetCooperativeLevel");
    EXPECT_EQ(sound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_GENERIC);
    InjectFailure("CreateSoundBuffer", 1, DSERR_OUTOFMEMORY);
    const WaveFormat f = Pcm(1, 44100, 16);
    SoundBufferDesc desc{DSBCAPS_STATIC, 6, &f};
    DirectSoundBuffer* none = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(&desc, &none, nullptr), DSERR_OUTOFMEMORY);
    void* r1 = nullptr;
    std::uint32_t n1 = 0;
    InjectFailure("Lock");
    EXPECT_EQ(b->Lock(0, 6, &r1, &n1, nullptr, nullptr, 0), DSERR_GENERIC);
    for (const char* op : {"Play", "Stop", "SetCurrentPosition"}) {
        InjectFailure(op);
    }
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_GENERIC);
    EXPECT_EQ(b->Stop(), DSERR_GENERIC);
    EXPECT_EQ(b->SetCurrentPosition(0), DSERR_GENERIC);
    EXPECT_FALSE(b->Playing());
    EXPECT_TRUE(events.empty());
}

TEST(MixerOutput, NoDeviceMeansNoSoundObject) {
    DirectSound* sound = nullptr;
    EXPECT_FALSE(AcquireAudioOutput());
    EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER);
    headless::AudioOptions options;
    options.opens = false;
    headless::InstallAudio(options);
    EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
    headless::UninstallAudio();
}

TEST(MixerOutput, OutputStaysOpenWhileAnyUserHoldsIt) {
    headless::InstallAudio({48000, 256, true});
    ASSERT_TRUE(AcquireAudioOutput());
    DirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    EXPECT_EQ(AudioOutputSampleRate(), 48000);
    EXPECT_EQ(AudioOutputBufferFrames(), 256);
    ReleaseAudioOutput();
    EXPECT_TRUE(AudioOutputOpen());
    sound->Release();
    EXPECT_FALSE(AudioOutputOpen());
    headless::UninstallAudio();
}

} // namespace
