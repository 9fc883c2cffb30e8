/*
 * Plays sound buffers through the mixer and compares the rendered 16-bit stereo samples with
 * computed ones, often bit for bit. The MixerTest fixture puts a headless output on a virtual
 * clock: a test fills buffers, starts them, advances the clock and then reads the frames that
 * became due. Music sources defined here add known levels or tones to the mix, or count the frames
 * asked of them. Sounds are placed by clock time at 44100 frames a second, and the limiter delays
 * the whole mix by kLimiterDelayFrames, which the checks have to allow for. Further tests cover
 * format conversion, refused buffers, injected failures and who keeps the output open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/headless/headless_audio.h"
#include "platform/services/audio_events.h"
#include "platform/services/audio_output.h"
#include "platform/services/clock.h"
#include "platform/services/dsound.h"
#include "platform/services/problems.h"
#include "platform/services/window.h"
#include "platform/sound/mixer.h"
#include "platform/sound/pcm_format.h"
#include "platform/support/fault.h"

namespace {

using namespace platform;

// A headless output on a virtual clock, a sound object and a window for it.
class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The virtual clock goes in before the audio, so the headless output counts its frames
        // from this clock. Buffer numbers restart too, because tests compare the index in the
        // events with the order in which they made their buffers.
        SetClockSource(&clock);
        headless::InstallAudio(options);
        ResetSoundBufferNumbers();
        SetAudioEventListener([this](const AudioEvent& e) { events.push_back(e); });
        ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    }
    void TearDown() override {
        // Buffers go before the sound object that made them. With both gone nothing should hold
        // the output any more, and the check below catches a test that leaked a reference.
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
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failure is
        // recorded and the caller gets null.
        EXPECT_EQ(sound->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        if (b == nullptr) {
            return nullptr;
        }
        void* r1 = nullptr;
        void* r2 = nullptr;
        std::uint32_t n1 = 0;
        std::uint32_t n2 = 0;
        // Locking from offset 0 for the full length cannot wrap round the end of the buffer, so
        // one region holds everything and the second stays empty.
        EXPECT_EQ(b->Lock(0, desc.bufferBytes, &r1, &n1, &r2, &n2, 0), DS_OK);
        EXPECT_EQ(n1, desc.bufferBytes);
        EXPECT_EQ(n2, 0u);
        std::memcpy(r1, bytes.data(), bytes.size());
        EXPECT_EQ(b->Unlock(r1, n1, nullptr, 0), DS_OK);
        // From here the fixture owns the reference and TearDown releases it, so tests must not
        // release these buffers themselves.
        buffers.push_back(b);
        return b;
    }

    static WaveFormat Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
        // Bytes in one frame: 16-bit stereo gives 2 * 16 / 8 = 4, and at 44100 Hz 176400 bytes a
        // second.
        const auto align = static_cast<std::uint16_t>(channels * bits / 8);
        return WaveFormat{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
    }
    static std::vector<std::uint8_t> Mono16(const std::vector<std::int16_t>& v) {
        std::vector<std::uint8_t> out(v.size() * 2);
        std::memcpy(out.data(), v.data(), out.size());
        return out;
    }
    // Frames [from, from + n) of what was rendered, as (L, R) pairs, counted
    // from when the mix reaches the output: the limiter's look-ahead later.
    std::vector<std::int16_t> Rendered(std::size_t from, std::size_t n) {
        // Brings the output up to the clock first. The clock must already be past the last wanted
        // frame plus the look-ahead, which is why tests advance a little further than the sound
        // lasts: 2 ms more give 88 spare frames.
        headless::RenderAudioUntilNow();
        const auto& all = headless::RenderedAudio();
        from += kLimiterDelayFrames;
        EXPECT_GE(all.size(), 2 * (from + n));
        return std::vector<std::int16_t>(all.begin() + static_cast<std::ptrdiff_t>(2 * from),
                                         all.begin() + static_cast<std::ptrdiff_t>(2 * (from + n)));
    }
    void Advance(int ms) { clock.AdvanceMilliseconds(static_cast<std::uint64_t>(ms)); }

    headless::AudioOptions options;
    VirtualClock clock;
    DirectSound* sound = nullptr;
    std::vector<DirectSoundBuffer*> buffers;
    std::vector<AudioEvent> events;
};

std::vector<std::int16_t> Ramp(int n, int step) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Starts at step instead of 0, so the first sample can be told from silence. n * step must
        // fit 16 bits: 1000 * 13 = 13000 does.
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
    Advance(102);
    const auto out = Rendered(0, 8820);
    // 100 ms at 44100 Hz are 4410 frames, so silence has to end exactly there. The ramp then fills
    // frames 4410 to 5409 and frame 5410 is silent again.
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
    // Play on a sounding buffer does not rewind it by itself; moving the position to 0 is what
    // restarts it.
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    Advance(1202);
    const auto out = Rendered(0, 44100 * 17 / 10);
    // The restart comes at frame 22050 and the buffer lasts 44100 more. A gap would show as 0 and
    // a second copy as 2000, while a Play without effect would fall silent at frame 44100.
    for (std::size_t i = 0; i < 22050 + 44100; ++i) {
        ASSERT_EQ(out[2 * i], 1000) << i;
    }
    EXPECT_EQ(out[2 * (22050 + 44100)], 0);
}

TEST_F(MixerTest, StopCutsASoundingBufferAndReportsOnlyThen) {
    DirectSoundBuffer* silent = Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(100, 5)));
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(44100, 500)));
    // Stopping a buffer that is not sounding must not raise an event. This one has index 0, so the
    // events below belong to the other buffer, index 1.
    silent->Stop();
    b->Play(0, 0, 0);
    Advance(10);
    b->Stop();
    Advance(12);
    const auto out = Rendered(0, 882);
    // The stop comes after 10 ms, which is frame 441: the frame before still sounds and that one
    // is silent.
    EXPECT_EQ(out[2 * 440], 500);
    EXPECT_EQ(out[2 * 441], 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AudioEventKind::SoundStart);
    EXPECT_EQ(events[1].kind, AudioEventKind::SoundStop);
    EXPECT_EQ(events[1].index, 1);
}

// A steady level on both channels.
class ConstantMusic final : public MusicSource {
  public:
    explicit ConstantMusic(float level = 0.25f) : level(level) {}
    void RenderMusic(float* mix, int frames, int sampleRate) override {
        rate = sampleRate;
        for (int i = 0; i < 2 * frames; ++i) {
            // A source adds to the mix and must not overwrite what is already there. The default
            // level of 0.25 becomes 0.25 * 32768 = 8192 in the output.
            mix[i] += level;
        }
    }
    float level;
    int rate = 0;
};

// A sine on both channels.
class ToneMusic final : public MusicSource {
  public:
    ToneMusic(double amplitude, double hertz) : amplitude_(amplitude), step_(2 * M_PI * hertz / 44100.0) {}
    void RenderMusic(float* mix, int frames, int) override {
        // The phase lives in the object, so the tone runs on without a jump from one call to the
        // next, however the output divides its frames. The step is fixed for 44100 Hz.
        for (int i = 0; i < frames; ++i, phase_ += step_) {
            const auto v = static_cast<float>(amplitude_ * std::sin(phase_));
            mix[2 * i] += v;
            mix[2 * i + 1] += v;
        }
    }

  private:
    double amplitude_;
    double step_;
    double phase_ = 0.0;
};

std::vector<std::int16_t> Sine(double amplitude, double hertz, int frames) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<std::int16_t>(
            std::lrint(32767.0 * amplitude * std::sin(2 * M_PI * hertz * static_cast<double>(i) / 44100.0)));
    }
    return v;
}

// An explosion-like burst: decaying noise that peaks where the files do.
std::vector<std::int16_t> Burst(double peak, int frames) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(frames));
    // A fixed seed and wrapping 32-bit arithmetic give the same noise on every run.
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < v.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits, divided by 2^23 and moved down by 1, lie in [-1, 1). No sample can
        // therefore exceed peak, and the decay leaves about a fifth of it after 22050 frames.
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        v[i] = static_cast<std::int16_t>(32767.0 * peak * white *
                                         std::exp(-3.0 * static_cast<double>(i) / 44100.0));
    }
    return v;
}

TEST_F(MixerTest, BuffersAddUp) {
    for (int i = 0; i < 8; ++i) {
        Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(100, static_cast<std::int16_t>(100 + i))));
    }
    for (DirectSoundBuffer* b : buffers) {
        b->Play(0, 0, 0);
    }
    Advance(3);
    // The levels run from 100 to 107, and 0 + 1 + ... + 7 = 28. The clock stands still between the
    // Play calls, so all eight sound from frame 0.
    EXPECT_EQ(Rendered(0, 1)[0], 8 * 100 + 28);
}

// Eight effects at full scale and the music at full scale: the limiter holds
// every sample below full scale, and the waveform stays as smooth as the sum
// it came from, where cutting at full scale would leave flat tops and corners.
TEST_F(MixerTest, EightFullScaleVoicesAndMusicStayBelowFullScaleWithoutCorners) {
    const double hertz[8] = {110, 165, 220, 330, 440, 550, 660, 880};
    for (double f : hertz) {
        Buffer(Pcm(1, 44100, 16), Mono16(Sine(1.0, f, 44100)));
    }
    ToneMusic music(1.0, 300);
    SetMusicSource(&music);
    for (DirectSoundBuffer* b : buffers) {
        b->Play(0, 0, 0);
    }
    Advance(1010);
    const auto out = Rendered(0, 44100);
    // The source is a local object, so it is taken out before it goes out of scope. The other
    // tests with music do the same.
    SetMusicSource(nullptr);
    int peak = 0;
    int flat = 0;
    int bend = 0;
    // Starts at 2 because both measures look two frames back, on the left channel. Three equal
    // samples above half scale count as a flat top; the second difference shows a corner, being
    // small wherever the wave curves gently.
    for (std::size_t i = 2; i < 44100; ++i) {
        const int s = out[2 * i];
        peak = std::max(peak, std::abs(s));
        flat += std::abs(s) > 16384 && s == out[2 * i - 2] && s == out[2 * i - 4] ? 1 : 0;
        bend = std::max(bend, std::abs(s - 2 * out[2 * i - 2] + out[2 * i - 4]));
    }
    std::printf("peak %d (%.2f dBFS), largest second difference %d\n", peak, 20 * std::log10(peak / 32768.0),
                bend);
    EXPECT_LT(peak, 32767);
    // One above the ceiling leaves room for rounding to 16 bits.
    EXPECT_LE(peak, static_cast<int>(Limiter::kCeiling * 32768.0f) + 1);
    EXPECT_GT(peak, 20000) << "limited, not silenced";
    EXPECT_EQ(flat, 0) << "flat tops";
    // The unlimited sum bends by at most 0.04 of full scale from one sample to
    // the next; a cut at full scale bends by several times that.
    EXPECT_LT(bend, 1300);
}

// A big step: the gain is already down when it reaches the output, and it got
// there in small steps rather than one jump.
TEST_F(MixerTest, TheGainSlidesDownBeforeAPeakArrives) {
    for (const float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        ConstantMusic music(0.25f * sign);
        SetMusicSource(&music);
        // 24576 on top of the music's 8192 makes 32768, exactly full scale and so above the
        // limiter's ceiling. The negative pass does the same on the other side.
        Buffer(Pcm(1, 44100, 16),
               Mono16(std::vector<std::int16_t>(2000, static_cast<std::int16_t>(24576 * sign))));
        Advance(50);
        headless::RenderAudioUntilNow();
        const std::size_t startAt = headless::RenderedFrames();
        buffers.back()->Play(0, 0, 0);
        Advance(30);
        // The sound begins at index 200. Indices 0 to 199 hold music alone, where the falling gain
        // can be watched, and the rest hold the sum that had to be limited.
        const auto out = Rendered(startAt - 200, 400);
        SetMusicSource(nullptr);
        EXPECT_EQ(out[0], static_cast<int>(8192 * sign)) << "the music alone passes untouched";
        int largestStep = 0;
        for (std::size_t i = 1; i < 200; ++i) {
            largestStep = std::max(largestStep, std::abs(out[2 * i] - out[2 * (i - 1)]));
        }
        // The step the music would take if it slid evenly from 8192 to nothing within the
        // look-ahead, plus 2 for rounding. A gain that dropped in one jump would exceed it.
        EXPECT_LE(largestStep, 8192 / (kLimiterDelayFrames + 1) + 2);
        EXPECT_LT(std::abs(out[2 * 199]), 8192 * 0.9) << "down before the peak";
        for (std::size_t i = 200; i < 400; ++i) {
            ASSERT_LE(std::abs(out[2 * i]), static_cast<int>(Limiter::kCeiling * 32768.0f) + 1) << i;
            // The lower bound makes sure the limiter does not push the sum down much further than
            // it must.
            ASSERT_GT(std::abs(out[2 * i]), 25000) << i;
        }
        // Lets the sound end and the gain climb back, so the next sign starts with untouched music
        // again.
        Advance(1500);
    }
}

// Effects at the level of the game's files, alone, over the music, and after a
// burst the limiter had to hold down: each reaches the output sample for sample.
TEST_F(MixerTest, OneVoiceAtItsFileLevelPassesBitForBit) {
    // At most 0.32 * 32767, about 10485, and with the music's 8192 still under 18700. The limiter
    // has no reason to act, so every sample must come out unchanged.
    const auto burst = Burst(0.32, 22050);
    Buffer(Pcm(1, 44100, 16), Mono16(burst));
    for (int i = 0; i < 8; ++i) {
        Buffer(Pcm(1, 44100, 16), Mono16(Sine(1.0, 200 + 50 * i, 4410)));
    }
    ConstantMusic music(0.25f);
    struct Case {
        const char* name;
        MusicSource* music;
        int musicLevel;
        bool loudBurstFirst;
    };
    for (const Case c : {Case{"alone", nullptr, 0, false}, Case{"over the music", &music, 8192, false},
                         Case{"after eight loud voices", nullptr, 0, true}}) {
        SCOPED_TRACE(c.name);
        if (c.loudBurstFirst) {
            for (std::size_t i = 1; i < buffers.size(); ++i) {
                buffers[i]->Play(0, 0, 0);
            }
            // The loud voices last 100 ms; the remaining 1.4 s are for the gain to return to
            // exactly 1. A gain even slightly lower would alter samples of the burst.
            Advance(1500);
        }
        SetMusicSource(c.music);
        headless::RenderAudioUntilNow();
        // Dropping the earlier audio makes frame 0 of Rendered the moment of the Play below.
        headless::ClearRenderedAudio();
        buffers[0]->Play(0, 0, 0);
        Advance(520);
        const auto out = Rendered(0, burst.size());
        SetMusicSource(nullptr);
        int differing = 0;
        for (std::size_t i = 0; i < burst.size(); ++i) {
            const int expected = burst[i] + c.musicLevel;
            differing += out[2 * i] != expected || out[2 * i + 1] != expected ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
        Advance(100);
    }
}

TEST_F(MixerTest, MusicIsMixedUnderTheEffects) {
    ConstantMusic music;
    SetMusicSource(&music);
    Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(10, 100)))->Play(0, 0, 0);
    Advance(2);
    const auto out = Rendered(0, 20);
    SetMusicSource(nullptr);
    EXPECT_EQ(music.rate, 44100);
    EXPECT_EQ(out[0], 8192 + 100);
    // The effect has 10 frames, so by frame 19 the music is alone again.
    EXPECT_EQ(out[2 * 19], 8192);
}

// An output that hands its mix out well ahead of playing it: a sound started
// now is also given to it for the frames already handed out, and goes on from
// there in the next frames without a seam, a gap or a second copy.
TEST_F(MixerTest, ASoundStartedAfterTheMixWasHandedOutFitsIntoItSeamlessly) {
    ConstantMusic music(0.25f);
    SetMusicSource(&music);
    const auto ramp = Ramp(1000, 13);
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16(ramp));
    constexpr int kEarly = 100;
    constexpr int kNext = 200;
    // Filled with -1, a value the ramp does not contain, so a frame left unwritten would fail the
    // comparison.
    std::vector<std::int16_t> early(2 * kEarly, -1);
    std::vector<std::int16_t> out(2 * kNext);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // The call fills two stretches of time: early covers the 100 frames already handed out, and
    // out the 200 after them. It returns true when a new sound was put into the early part.
    ASSERT_TRUE(RenderAudioOutputWithStarts(out.data(), kNext, early.data(), kEarly, 44100));
    SetMusicSource(nullptr);
    const std::int16_t quarter = 8192;
    for (int i = 0; i < kEarly; ++i) {
        ASSERT_EQ(early[2 * i], ramp[i]) << "frame " << i << " of the early part holds the sound alone";
        ASSERT_EQ(early[2 * i + 1], ramp[i]);
    }
    // The sound carries on at ramp[100 + i] right through out. The music enters the limiter at
    // frame 0 of this call and therefore appears kLimiterDelayFrames later.
    for (int i = kLimiterDelayFrames; i < kNext; ++i) {
        ASSERT_EQ(out[2 * i], quarter + ramp[kEarly + i]) << "frame " << i << " after the early part";
    }
    // Nothing was in the limiter before, so these frames carry the sound without music. Had the
    // sound gone through the delay as well, it would leave a gap here.
    for (int i = 0; i < kLimiterDelayFrames; ++i) {
        ASSERT_EQ(out[2 * i], ramp[kEarly + i]) << "frame " << i << " the limiter still held back";
    }
    std::vector<std::int16_t> more(2 * kNext);
    EXPECT_FALSE(RenderAudioOutputWithStarts(more.data(), kNext, early.data(), kEarly, 44100))
        << "a sound already under way starts only once";
    // The first frames of more still bring music the limiter held when the source was removed.
    // This index is the first one past them, where the ramp stands alone.
    EXPECT_EQ(more[2 * kLimiterDelayFrames], ramp[kEarly + kNext + kLimiterDelayFrames]);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_FALSE(RenderAudioOutputWithStarts(more.data(), kNext, early.data(), kEarly, 44100))
        << "playing a sounding buffer again does not start it anew";
    // The position was not set back, so the ramp has simply moved on by another 200 frames.
    EXPECT_EQ(more[2 * kLimiterDelayFrames], ramp[kEarly + 2 * kNext + kLimiterDelayFrames]);
}

// A stream that counts what it was asked to render and to skip.
class CountingMusic final : public MusicSource {
  public:
    // Leaves the mix untouched, so the source is silent and just adds up the frames.
    void RenderMusic(float*, int frames, int) override { rendered += static_cast<std::uint64_t>(frames); }
    void SkipMusic(std::uint64_t frames, int) override { skipped += frames; }
    std::uint64_t rendered = 0;
    std::uint64_t skipped = 0;
};

TEST(MixerSkip, VoicesRunOnAsRenderingWouldAndEndWhereTheyWould) {
    struct Case {
        std::uint64_t skip;
        bool plays;
    };
    const auto ramp = Ramp(1000, 13);
    // The voice stands at frame 300 of 1000 and has 700 left. Skipping 699 lands on its last frame
    // and 700 on its end. The last case exceeds a signed 32-bit number, so the position must not
    // wrap and bring the voice back to life.
    for (const Case c : {Case{300, true}, Case{699, true}, Case{700, false}, Case{4'000'000'000ull, false}}) {
        SCOPED_TRACE(c.skip);
        MixerVoice voice;
        for (const std::int16_t v : ramp) {
            voice.samples.insert(voice.samples.end(), {v, v});
        }
        voice.frame = 300;
        voice.playing = true;
        Mixer mixer;
        mixer.AddVoice(&voice);
        mixer.Skip(c.skip, 44100);
        // Checked before rendering, because the frame rendered next may be the voice's last.
        EXPECT_EQ(voice.playing, c.plays);
        // Room for the look-ahead and one frame more: the first mixed frame comes out at index
        // kLimiterDelayFrames.
        std::vector<std::int16_t> out(2 * (kLimiterDelayFrames + 1));
        mixer.Render(out.data(), kLimiterDelayFrames + 1, 44100);
        const std::size_t next = 300 + static_cast<std::size_t>(c.skip);
        EXPECT_EQ(out[2 * kLimiterDelayFrames], c.plays ? ramp[next] : 0) << "the frame after the skip";
    }
}

class QuietMachineTest : public MixerTest {
  protected:
    void SetUp() override {
        // Must be set before the base SetUp, which hands the options to InstallAudio.
        options.keepsAudio = false;
        MixerTest::SetUp();
    }
};

TEST_F(QuietMachineTest, KeepsNothingAndOfAnHourRendersOnlyTheLastQuarterSecond) {
    CountingMusic music;
    SetMusicSource(&music);
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16(std::vector<std::int16_t>(44100, 500)));
    b->Play(0, 0, 0);
    Advance(16);
    headless::RenderAudioUntilNow();
    // 16 ms are 705.6 frames, and a frame is rendered once it is complete.
    EXPECT_EQ(music.rendered, 705u) << "a frame's worth is rendered";
    EXPECT_EQ(music.skipped, 0u);
    Advance(3'600'000);
    headless::RenderAudioUntilNow();
    SetMusicSource(nullptr);
    EXPECT_TRUE(headless::RenderedAudio().empty());
    EXPECT_EQ(headless::RenderedFrames(), 44100u * 3600 + 705);
    // A quarter second is 44100 / 4 = 11025 frames. Those are rendered and the rest of the hour is
    // skipped, yet the frame count above includes both, so time stays right.
    EXPECT_EQ(music.rendered, 705u + 11025);
    EXPECT_EQ(music.skipped, 44100u * 3600 - 11025);
    EXPECT_FALSE(b->Playing()) << "the effect ran to its end in the skipped hour";
}

// Each layout a WAV file can carry turns into the output format, extremes included.
struct FormatCase {
    const char* name;
    std::uint16_t channels;
    std::uint16_t bits;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> left, right; // the first output frames
};

TEST_F(MixerTest, EveryPcmLayoutConvertsRight) {
    // 8-bit samples are unsigned around 0x80 and scale by 256: 0xC0 is 64 above the middle and
    // gives 16384, 0x00 gives -32768 and 0xFF gives 32512. Mono goes to both sides, while stereo
    // alternates left and right. The output size is compared too, so a case must list every frame.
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
        const PcmFormat format{c.channels, 44100, c.bits, c.channels * c.bits / 8};
        std::vector<std::int16_t> out;
        ConvertPcmToOutput(format, c.bytes.data(), c.bytes.size(), 44100, &out);
        ASSERT_EQ(out.size(), 2 * c.left.size());
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(out[2 * i], c.left[i]) << i;
            EXPECT_EQ(out[2 * i + 1], c.right[i]) << i;
        }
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
    Advance(202);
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
    // 2205 samples at 22050 Hz last 0.1 s, which is 4410 output frames. Without conversion the
    // tone would end near 2205.
    EXPECT_NEAR(last, 4410, 3);
    // 100 cycles cross zero twice each. The count alone would also fit a tone played twice as
    // fast; together with the duration it fixes the pitch. Silence counts as not negative and adds
    // no crossings.
    EXPECT_NEAR(crossings, 200, 3);
}

TEST_F(MixerTest, RecordsTheMixerCannotPlayAreRefused) {
    struct Bad {
        const char* name;
        WaveFormat format;
    };
    // Fields in order: format tag, channels, rate, bytes a second, bytes a frame, bits, extra
    // size. The derived fields mostly agree with the others, so that it is the named property that
    // gets a record refused.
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
        // Any pointer that is not null will do. It is not dereferenced and just shows that a
        // refused call sets the result to null.
        DirectSoundBuffer* out = reinterpret_cast<DirectSoundBuffer*>(&desc);
        EXPECT_EQ(sound->CreateSoundBuffer(&desc, &out, nullptr), DSERR_BADFORMAT) << b.name;
        EXPECT_EQ(out, nullptr) << b.name;
    }
}

TEST_F(MixerTest, BuffersAreRefusedPastTheirSizeAndPastTheirTotalUntilOneGoes) {
    std::vector<std::string> said;
    SetProblemSink([&said](std::string_view line) { said.emplace_back(line); });
    // At the output's own rate in 16-bit stereo a buffer takes its size once converted.
    const WaveFormat f = Pcm(2, static_cast<std::uint32_t>(AudioOutputSampleRate()), 16);
    // Shifting by 20 turns megabytes into bytes. These buffers bypass the fixture's list, so the
    // test releases them itself.
    auto create = [&](std::uint32_t megabytes, DirectSoundBuffer** out) {
        const SoundBufferDesc desc{DSBCAPS_STATIC, megabytes << 20, &f};
        return sound->CreateSoundBuffer(&desc, out, nullptr);
    };
    DirectSoundBuffer* big = nullptr;
    EXPECT_EQ(create(17, &big), DSERR_OUTOFMEMORY) << "one buffer over 16 MB";
    EXPECT_EQ(big, nullptr);
    std::vector<DirectSoundBuffer*> held(4, nullptr);
    // Four times 12 MB is exactly the 48 MB limit and still allowed; a fifth would make 60.
    for (DirectSoundBuffer*& b : held) {
        ASSERT_EQ(create(12, &b), DS_OK);
    }
    DirectSoundBuffer* fifth = nullptr;
    EXPECT_EQ(create(12, &fifth), DSERR_OUTOFMEMORY) << "the buffers together over 48 MB";
    held.back()->Release();
    EXPECT_EQ(create(12, &held.back()), DS_OK) << "a buffer that goes gives its share back";
    for (DirectSoundBuffer* b : held) {
        b->Release();
    }
    // The sink writes into a local vector, so it is removed before that vector goes, and before an
    // ASSERT can leave the test early.
    SetProblemSink({});
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("over 16 MB"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("together would be over 48 MB"), std::string::npos) << said[1];
}

TEST_F(MixerTest, EveryOperationCanBeMadeToFail) {
    DirectSoundBuffer* b = Buffer(Pcm(1, 44100, 16), Mono16({1, 2, 3}));
    // Failures are injected after the buffer exists, because making it goes through
    // CreateSoundBuffer and Lock as well. Without a code given, the operation returns
    // DSERR_GENERIC.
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
    // A failed Play must leave no trace: the buffer is not sounding and the listener heard
    // nothing.
    EXPECT_FALSE(b->Playing());
    EXPECT_TRUE(events.empty());
}

TEST(MixerOutput, NoDeviceMeansNoSoundObject) {
    DirectSound* sound = nullptr;
    // Two ways to have no device, with the same answer for the caller: first no output is
    // installed at all, then one is installed that does not open.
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
    // The first of two holders; the sound object becomes the second. The output must outlast the
    // first release and close with the second, whoever opened it.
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
