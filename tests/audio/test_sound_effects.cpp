/*
 * Runs the sound effect code against a headless audio output and checks its samples one by one.
 * The fixture writes four constant-level files into a temporary working folder, then installs a
 * virtual clock, a message box recorder and an audio event listener before a test calls InitSound.
 * A test requests slots through Play, moves time with Advance and reads the mix with At, which
 * first renders up to the clock. InitSound, PlaySoundEffect and ReleaseSound share global state,
 * so TearDown must release and reset it before the next test. The last test runs without the
 * fixture, on the generated sounds.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "audio/sound_effects.h"
#include "platform/services/audio_events.h"
#include "platform/services/audio_output.h"
#include "platform/services/clock.h"
#include "platform/support/fault.h"
#include "platform/services/file_mapping.h"
#include "platform/headless/headless_audio.h"
#include "platform/sound/limiter.h"
#include "platform/services/message_box.h"
#include "platform/services/window.h"
#include "wav_fixture.h"

// The heap refuses the next nothrow allocation while this is set.
static bool refuseNothrowNew = false;

// Replaces the nothrow form for the whole test program. The flag is cleared before null is
// returned, so one request fails and those after it succeed again.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (refuseNothrowNew) {
        refuseNothrowNew = false;
        return nullptr;
    }
    // The ordinary allocation, so the ordinary delete frees it.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        // The function is noexcept, so an escaping bad_alloc would end the program. Nothrow
        // callers expect null instead.
        return nullptr;
    }
}

namespace {

using namespace platform;

struct Box {
    std::string text;
    std::string title;
};

// Answers IDOK at once so that no test waits for a user. Both strings are copied into the Box, so
// they must not be null but need not outlive the call.
class RecordingBoxes final : public MessageBoxBackend {
  public:
    int Show(WindowHandle, const char* text, const char* title, std::uint32_t) override {
        boxes.push_back({text, title});
        return IDOK;
    }
    std::vector<Box> boxes;
};

std::int64_t Proc(WindowHandle w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The levels differ so that a sample tells which file is heard. An explosion mixed over the bomb
// reads 1000 + 4000 = 5000.
constexpr std::int16_t kExplode = 1000;
constexpr std::int16_t kStart = 2000;
constexpr std::int16_t kButton = 3000;
constexpr std::int16_t kBomb = 4000;

// The game's four sound files, each one level held for a known time, in a
// working folder of its own; a window; the headless output on a virtual clock.
class SoundEffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // At the fixture's default 44100 Hz these last 500 ms, 100 ms, 100 ms and 1000 ms. The
        // tests compute their frame positions from these lengths.
        WriteSound("explode.wav", kExplode, 22050);
        WriteSound("start.wav", kStart, 4410);
        WriteSound("button.wav", kButton, 4410);
        WriteSound("bomb.wav", kBomb, 44100);
        SetClockSource(&clock);
        headless::InstallAudio({});
        // Buffer numbers start again from 0, which lets the tests compare an event's index with a
        // slot number.
        ResetSoundBufferNumbers();
        SetMessageBoxBackend(&boxes);
        SetAudioEventListener([this](const AudioEvent& e) { events.push_back(e); });
        WindowClass wc;
        wc.procedure = Proc;
        wc.className = "SoundTest";
        RegisterClassA(wc);
        window = CreateWindowExA(0, "SoundTest", "Sound", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                 nullptr);
        soundOn = 1;
        pendingSound = 0;
        // One test calls SetUp again on the same fixture object, so records of the previous round
        // have to go.
        boxes.boxes.clear();
        events.clear();
    }
    void TearDown() override {
        // Releasing comes first, because the two checks after it require that no mapped view and
        // no open output remain.
        ReleaseSound();
        EXPECT_EQ(MappedViewCount(), 0);
        EXPECT_FALSE(AudioOutputOpen());
        // The listener holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        SetAudioEventListener(nullptr);
        SetMessageBoxBackend(nullptr);
        headless::UninstallAudio();
        SetClockSource(nullptr);
        ClearInjectedFailures();
        ResetWindowSystem();
        soundOn = 1;
        std::filesystem::current_path(previousDir);
    }

    void WriteSound(const char* name, std::int16_t level, std::size_t frames) {
        WriteFile(dir.Path() / "SOUND" / name, WavBytes({}, Pcm16(std::vector<std::int16_t>(frames, level))));
    }
    // The slot is passed through the global pendingSound, since PlaySoundEffect takes no argument.
    void Play(int slot) {
        pendingSound = slot;
        PlaySoundEffect();
    }
    void Advance(int ms) { clock.AdvanceMilliseconds(static_cast<std::uint64_t>(ms)); }
    // The left channel of the mix at frame i, as the output plays it: the
    // limiter's look-ahead later.
    std::int16_t At(std::size_t frame) {
        headless::RenderAudioUntilNow();
        // The samples are interleaved left and right, so a frame starts at twice its number.
        // Frames count from the last ClearRenderedAudio, and at() throws if the requested frame
        // was not rendered.
        return headless::RenderedAudio().at(2 * (frame + kLimiterDelayFrames));
    }
    int Stops(int buffer) const {
        int n = 0;
        for (const AudioEvent& e : events) {
            n += e.kind == AudioEventKind::SoundStop && e.index == buffer ? 1 : 0;
        }
        return n;
    }

    TempDir dir;
    std::filesystem::path previousDir;
    VirtualClock clock;
    RecordingBoxes boxes;
    std::vector<AudioEvent> events;
    WindowHandle window = nullptr;
};

struct StartUpFailure {
    const char* message;
    std::function<void(const std::filesystem::path& sounds)> arrange;
    int slotsCreated; // buffers that exist when start-up stops
};

TEST_F(SoundEffectsTest, EachStartUpFailureShowsItsMessageAndEndsTheGame) {
    // The counts follow the order of start-up. No buffer exists in the first three cases, a
    // missing fourth file leaves 3, a refused second file leaves 1, and all 8 exist by the time
    // the lock fails.
    const std::vector<StartUpFailure> failures = {
        {"DirectSoundCreate error", [](const std::filesystem::path&) { InjectFailure("DirectSoundCreate"); },
         0},
        {"SetCooperativeLevel error",
         [](const std::filesystem::path&) { InjectFailure("SetCooperativeLevel"); }, 0},
        {"Create class error", [](const std::filesystem::path&) { refuseNothrowNew = true; }, 0},
        {"Open file error",
         [](const std::filesystem::path& sounds) { std::filesystem::remove(sounds / "bomb.wav"); }, 3},
        {"Create buffer error",
         [](const std::filesystem::path& sounds) {
             WavLayout layout;
             // Thirty bytes make ten whole 24-bit mono frames, so the file itself opens and it is
             // the buffer creation that refuses the format.
             layout.bits = 24;
             WriteFile(sounds / "start.wav", WavBytes(layout, std::vector<std::uint8_t>(30, 1)));
         },
         1},
        {"Lock buffer error", [](const std::filesystem::path&) { InjectFailure("Lock", 4); }, 8},
    };
    for (const StartUpFailure& f : failures) {
        SCOPED_TRACE(f.message);
        // The framework has already run SetUp once. TearDown restores the working folder before
        // SetUp records it again, and SetUp rewrites the files that the previous case removed or
        // changed.
        TearDown();
        SetUp();
        // This has to follow the reset, which would clear an injected failure and restore a
        // removed file. It also comes directly before InitSound, so that the refused allocation
        // falls there.
        f.arrange(dir.Path() / "SOUND");
        EXPECT_FALSE(InitSound(window));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, f.message);
        EXPECT_EQ(boxes.boxes[0].title, "Altoria 1.7");
        EXPECT_STREQ(audioErrorText, f.message);
        EXPECT_FALSE(IsWindow(window));
        int created = 0;
        for (DirectSoundBuffer* b : soundBuffers) {
            created += b != nullptr ? 1 : 0;
        }
        EXPECT_EQ(created, f.slotsCreated);
        ReleaseSound();
        EXPECT_EQ(directSound, nullptr);
        for (int slot = 0; slot < kSoundSlotCount; ++slot) {
            EXPECT_EQ(soundBuffers[slot], nullptr);
            EXPECT_EQ(waveFiles[slot], nullptr);
        }
        EXPECT_EQ(MappedViewCount(), 0);
        // A second release must tolerate pointers that are already null. TearDown makes one more
        // such call.
        ReleaseSound();
    }
}

TEST_F(SoundEffectsTest, MissingBombSoundStopsAtItsSlotWithEarlierSlotsKept) {
    std::filesystem::remove(dir.Path() / "SOUND" / "bomb.wav");
    EXPECT_FALSE(InitSound(window));
    EXPECT_EQ(MappedViewCount(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_NE(soundBuffers[slot], nullptr);
    }
    // The wave object is stored before its file is opened, so a failed open leaves it in the slot
    // while the buffer stays null.
    EXPECT_NE(waveFiles[SOUND_BOMB], nullptr);
    EXPECT_EQ(soundBuffers[SOUND_BOMB], nullptr);
}

// Five slots play explode.wav and three play the other files. Each slot maps its file separately,
// giving 5 + 3 = 8 views of only four files.
TEST_F(SoundEffectsTest, StartUpMapsTheExplosionOncePerSlot) {
    EXPECT_TRUE(InitSound(window));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(MappedViewCount(), 8);
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        EXPECT_EQ(soundBuffers[slot]->Number(), slot);
    }
    ReleaseSound();
    EXPECT_EQ(MappedViewCount(), 0);
    ReleaseSound();
}

// The request at 100 ms falls on frame 4410. The button file has 4410 frames, so it fills frames
// 4410 to 8819 and frame 8820 is silent. Running out raises no stop event, which leaves the start
// as the only one.
TEST_F(SoundEffectsTest, AnEffectIsHeardFromItsFirstSample) {
    ASSERT_TRUE(InitSound(window));
    Advance(100);
    Play(SOUND_BUTTON);
    Advance(200);
    EXPECT_EQ(At(4409), 0);
    EXPECT_EQ(At(4410), kButton);
    EXPECT_EQ(At(4410 + 4409), kButton);
    EXPECT_EQ(At(4410 + 4410), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AudioEventKind::SoundStart);
    EXPECT_EQ(events[0].index, SOUND_BUTTON);
}

// The second request comes at 400 ms, frame 17640, while the first 22050 frames are still playing.
// A level of 1000 rather than 2000 shows that the sounds do not overlap, and the end at frame
// 39690 shows that playback began again from the start.
TEST_F(SoundEffectsTest, RequestingASoundingSlotRestartsIt) {
    ASSERT_TRUE(InitSound(window));
    Play(SOUND_EXPLODE);
    Advance(400);
    Play(SOUND_EXPLODE);
    Advance(600);
    EXPECT_EQ(At(17640 + 100), kExplode);
    EXPECT_EQ(At(17640 + 22049), kExplode);
    EXPECT_EQ(At(17640 + 22050), 0);
}

TEST_F(SoundEffectsTest, OnlyTheFirstExplosionCutsTheBomb) {
    ASSERT_TRUE(InitSound(window));
    struct Case {
        int slot;
        bool cuts;
    };
    for (const Case c : {Case{SOUND_EXPLODE_B, false}, Case{SOUND_EXPLODE_C, false},
                         Case{SOUND_EXPLODE_D, false}, Case{SOUND_CRASH, false}, Case{SOUND_EXPLODE, true}}) {
        SCOPED_TRACE(c.slot);
        // What earlier rounds left is rendered and then dropped, so frame 0 is the moment the bomb
        // starts.
        headless::RenderAudioUntilNow();
        headless::ClearRenderedAudio();
        events.clear();
        Play(SOUND_BOMB);
        Advance(10);
        Play(c.slot);
        Advance(10);
        EXPECT_EQ(soundBuffers[SOUND_BOMB]->Playing(), !c.cuts);
        EXPECT_EQ(Stops(SOUND_BOMB), c.cuts ? 1 : 0);
        EXPECT_EQ(At(100), kBomb);
        // The second sound starts 10 ms after the bomb, at frame 441. A hundred frames later the
        // mix is 1000 if the bomb was cut and 5000 if both sound.
        EXPECT_EQ(At(441 + 100), c.cuts ? kExplode : kExplode + kBomb);
        // This outlasts the rest of the one-second bomb and the half-second explosion, so the next
        // case begins in silence.
        Advance(1000);
    }
}

// With no bomb playing, the explosion must report no stop for that slot and still sound at its own
// level.
TEST_F(SoundEffectsTest, ExplodeStopsTheSilentBombBufferHarmlessly) {
    ASSERT_TRUE(InitSound(window));
    Play(SOUND_EXPLODE);
    Advance(10);
    EXPECT_EQ(Stops(SOUND_BOMB), 0);
    EXPECT_EQ(At(100), kExplode);
}

TEST_F(SoundEffectsTest, FiveExplosionsSoundAtOnce) {
    ASSERT_TRUE(InitSound(window));
    for (int slot : {SOUND_EXPLODE, SOUND_EXPLODE_B, SOUND_EXPLODE_C, SOUND_EXPLODE_D, SOUND_CRASH}) {
        Play(slot);
        Advance(1);
    }
    Advance(10);
    // The starts are about 44 frames apart, so the fifth falls near frame 176 and frame 230 lies
    // inside all five sounds. Their sum of 5000 must pass the limiter unchanged.
    EXPECT_EQ(At(44 * 5 + 10), 5 * kExplode);
}

TEST_F(SoundEffectsTest, SoundSwitchedOffStartsNothingAndLetsSoundingEffectsEnd) {
    ASSERT_TRUE(InitSound(window));
    Play(SOUND_BOMB);
    // The switch is tested when a sound is requested. The bomb already playing keeps its full
    // 44100 frames, and the refused explosion neither adds to it nor cuts it, so its start stays
    // the only event.
    soundOn = 0;
    Advance(10);
    Play(SOUND_EXPLODE);
    Play(SOUND_START);
    Advance(1100);
    EXPECT_EQ(At(441 + 10), kBomb);
    EXPECT_EQ(At(44099), kBomb);
    EXPECT_EQ(At(44100), 0);
    EXPECT_EQ(events.size(), 1u);
}

// The game's own sounds, each played alone, reach the output sample for sample:
// at their level the limiter leaves them alone.
TEST_F(SoundEffectsTest, EachGeneratedSoundReachesTheOutputAsItsFile) {
    const std::filesystem::path generated = std::filesystem::path(VELMORA2_RUN_DIR) / "SOUND";
    if (!std::filesystem::exists(generated / "explode.wav")) {
        GTEST_SKIP() << "the generated sounds are not in " << generated;
    }
    struct Case {
        int slot;
        const char* file;
    };
    const Case cases[] = {{SOUND_EXPLODE, "explode.wav"},
                          {SOUND_START, "start.wav"},
                          {SOUND_BUTTON, "button.wav"},
                          {SOUND_BOMB, "bomb.wav"}};
    // The files must be in place before InitSound, which opens them.
    for (const Case& c : cases) {
        std::filesystem::copy_file(generated / c.file, dir.Path() / "SOUND" / c.file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(InitSound(window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> bytes = ReadFile(dir.Path() / "SOUND" / c.file);
        // Guards the subtraction below, which is unsigned and would wrap for a file shorter than
        // its 44-byte header.
        ASSERT_GT(bytes.size(), 44u);
        std::vector<std::int16_t> file((bytes.size() - 44) / 2);
        std::memcpy(file.data(), bytes.data() + 44, file.size() * 2);
        headless::RenderAudioUntilNow();
        headless::ClearRenderedAudio();
        Play(c.slot);
        // A millisecond is 44.1 frames, so dividing by 44 rounds towards a longer wait. The extra
        // 100 ms leaves room for the limiter's delay.
        Advance(static_cast<int>(file.size() / 44) + 100);
        int differing = 0;
        // Both channels must equal the mono file. Differences are counted so that a mismatch gives
        // one failure instead of thousands. At comes first in the condition because it renders and
        // checks the range before the right channel is indexed directly.
        for (std::size_t i = 0; i < file.size(); ++i) {
            differing +=
                At(i) != file[i] || headless::RenderedAudio()[2 * (i + kLimiterDelayFrames) + 1] != file[i];
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(At(file.size()), 0);
    }
}

// Without InitSound the slots hold no buffers, so each request must pass without an event, and a
// release with nothing to free must work too.
TEST_F(SoundEffectsTest, WithoutStartUpEffectsDoNothing) {
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        Play(slot);
    }
    EXPECT_TRUE(events.empty());
    ReleaseSound();
}

TEST(SoundEffectsAssets, TheGeneratedSoundsStartTheGame) {
    const std::filesystem::path sounds = std::filesystem::path(VELMORA2_RUN_DIR) / "SOUND";
    if (!std::filesystem::exists(sounds / "explode.wav")) {
        GTEST_SKIP() << "the generated sounds are not in " << sounds;
    }
    const auto previous = std::filesystem::current_path();
    // The sounds are looked up relative to the working folder, so the test moves there and returns
    // at the end.
    std::filesystem::current_path(VELMORA2_RUN_DIR);
    headless::InstallAudio({});
    WindowClass wc;
    wc.procedure = Proc;
    wc.className = "SoundAssets";
    RegisterClassA(wc);
    WindowHandle window = CreateWindowExA(0, "SoundAssets", "Sound", WS_POPUP, 0, 0, 800, 600, nullptr,
                                          nullptr, nullptr, nullptr);
    EXPECT_TRUE(InitSound(window));
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        EXPECT_GT(waveFiles[slot]->GetSize(), 0u) << slot;
    }
    ReleaseSound();
    headless::UninstallAudio();
    ResetWindowSystem();
    std::filesystem::current_path(previous);
}

} // namespace
