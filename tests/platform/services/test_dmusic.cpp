/*
 * Exercises the DirectMusic service from COM start-up to sound: loading MIDI songs, setting up a
 * performance, playing, stopping, and the failures each step can report. Time comes from a virtual
 * clock and audio from a headless output, so sound is rendered only as far as a test advances the
 * clock, and results are the same on each run. A loader makes segments from files in a temporary
 * folder; a performance needs Init and then AddPort before it can play one. What was heard is
 * judged by the loudness of the rendered frames, and what was reported by the recorded audio
 * events.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/audio_events.h"
#include "platform/services/audio_output.h"
#include "platform/services/clock.h"
#include "platform/services/dmusic.h"
#include "platform/support/fault.h"
#include "platform/headless/headless_audio.h"
#include "platform/sound/limiter.h"
#include "platform/sound/synth.h"
#include "tests/platform/midi_builder.h"
#include "tests/sound_level.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Widens byte by byte without decoding. The unsigned type matters: byte 0xCC has to become 0x00CC,
// where a signed char would turn it into a negative value.
std::wstring Wide(const std::string& bytes) {
    std::wstring out;
    for (unsigned char c : bytes) {
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

DMUS_OBJECTDESC Describe(const std::wstring& name, std::uint32_t extra = 0) {
    DMUS_OBJECTDESC d;
    // The loader goes by these bits, not by which fields are filled, so a test can withhold the
    // name by clearing its bit.
    d.validData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME | extra;
    d.guidClass = CLSID_DirectMusicSegment;
    std::wcsncpy(d.fileName, name.c_str(), DMUS_MAX_FILENAME - 1);
    return d;
}

// Holds one loader, segment and performance at most; tests that make more release them themselves,
// as TearDown counts what is left.
class Music : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the audio is installed, so that the output runs on the virtual time from its
        // start.
        SetClockSource(&clock_);
        headless::InstallAudio({.sampleRate = 44100, .bufferFrames = 512});
        SetSynthFactory({});
        ClearInjectedFailures();
        ResetMusicObjectCounts();
        SetAudioEventListener([this](const AudioEvent& e) { events_.push_back(e); });
        // The process id keeps test processes that run side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("v2_dmusic_test" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        test_midi::Write(dir_ / "MUSIC" / "song.mid", test_midi::Melody(8));
        // Only the tag of a MIDI header, with no length or content after it: the file exists but
        // cannot be parsed.
        test_midi::Write(dir_ / "MUSIC" / "bad.mid", {'M', 'T', 'h', 'd'});
    }

    void TearDown() override {
        // Closed before it is released, and before the audio output is taken away below.
        if (performance_ != nullptr) {
            performance_->CloseDown();
            performance_->Release();
        }
        if (segment_ != nullptr) {
            segment_->Release();
        }
        if (loader_ != nullptr) {
            loader_->Release();
        }
        // Balances the one CoInitialize that a test leaves open.
        CoUninitialize();
        // Counted after all releases, so a reference that was kept too long, by a test or by the
        // service, is found here.
        EXPECT_EQ(LiveMusicObjects().segments, 0);
        EXPECT_EQ(LiveMusicObjects().performances, 0);
        EXPECT_EQ(LiveMusicObjects().loaders, 0);
        // The listener holds a pointer to this fixture and must be gone before the fixture is.
        SetAudioEventListener({});
        ClearInjectedFailures();
        headless::UninstallAudio();
        // The clock is a member of the fixture, so the service must stop using it before it is
        // destroyed.
        SetClockSource(nullptr);
        fs::remove_all(dir_);
    }

    void MakeLoader() {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader,
                                   &loader_),
                  S_OK);
        ASSERT_EQ(loader_->SetSearchDirectory(GUID_DirectMusicAllTypes, Wide(dir_.string()).c_str(), false),
                  S_OK);
    }

    // Leaves a performance ready to play, with the song loaded as segment 0. Init comes before
    // AddPort, which fails without it.
    void MakePlayer() {
        MakeLoader();
        auto d = Describe(L"MUSIC/song.mid");
        ASSERT_EQ(loader_->GetObject(&d, IID_IDirectMusicSegment, &segment_), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                   IID_IDirectMusicPerformance, &performance_),
                  S_OK);
        ASSERT_EQ(performance_->Init(nullptr, nullptr, nullptr), S_OK);
        ASSERT_EQ(performance_->AddPort(nullptr), S_OK);
    }

    // Moves the clock first and then renders up to the new time: 500 ms at 44100 Hz gives 22050
    // frames.
    void Advance(int ms) {
        clock_.AdvanceMilliseconds(static_cast<std::uint64_t>(ms));
        headless::RenderAudioUntilNow();
    }

    VirtualClock clock_;
    fs::path dir_;
    std::vector<AudioEvent> events_;
    IDirectMusicLoader* loader_ = nullptr;
    IDirectMusicSegment* segment_ = nullptr;
    IDirectMusicPerformance* performance_ = nullptr;
};

TEST_F(Music, ComMustBeStartedAndTheClassMustMatch) {
    EXPECT_EQ(
        CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader, &loader_),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(loader_, nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A repeated start is a success too, reported as S_FALSE, and it counts: two starts need two
    // CoUninitialize calls, the second of which TearDown makes.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(LiveMusicObjects().comDepth, 2);
    CoUninitialize();
    // The class exists but does not offer the loader's interface, and the pointer must stay null.
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader,
                               &loader_),
              E_NOINTERFACE);
    EXPECT_EQ(loader_, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                               IID_IDirectMusicPerformance, &performance_),
              S_OK);
    EXPECT_EQ(LiveMusicObjects().performances, 1);
}

TEST_F(Music, LoaderFindsSongsInItsSearchDirectory) {
    MakeLoader();
    auto relative = Describe(L"MUSIC/song.mid");
    ASSERT_EQ(loader_->GetObject(&relative, IID_IDirectMusicSegment, &segment_), S_OK);
    EXPECT_EQ(segment_->Index(), 0);
    // Eight notes of half a second each.
    EXPECT_EQ(segment_->Song()->lengthMicros, 4'000'000u);

    IDirectMusicSegment* second = nullptr;
    // DMUS_OBJ_FULLPATH makes the name stand by itself, without the search directory in front.
    auto full = Describe(Wide((dir_ / "MUSIC" / "song.mid").string()), DMUS_OBJ_FULLPATH);
    ASSERT_EQ(loader_->GetObject(&full, IID_IDirectMusicSegment, &second), S_OK);
    EXPECT_EQ(second->Index(), 1) << "numbered in creation order";
    second->Release();
}

TEST_F(Music, PathBytesAboveAsciiArePassedThroughAsGiven) {
    // "Музыка" in Windows-1251: not UTF-8, just bytes to the file system.
    const std::string name = "\xCC\xF3\xE7\xFB\xEA\xE0";
    // The folder name is six bytes that do not form valid UTF-8; a conversion anywhere on the way
    // would make the song impossible to find.
    test_midi::Write(dir_ / name / "MUSIC" / "song.mid", test_midi::Melody(2));
    MakeLoader();
    ASSERT_EQ(
        loader_->SetSearchDirectory(GUID_DirectMusicAllTypes, Wide((dir_ / name).string()).c_str(), false),
        S_OK);
    // The wide string has to come back as exactly the bytes that went in.
    EXPECT_EQ(loader_->SearchDirectory(), (dir_ / name).string());
    auto d = Describe(L"MUSIC/song.mid");
    EXPECT_EQ(loader_->GetObject(&d, IID_IDirectMusicSegment, &segment_), S_OK);
}

TEST_F(Music, LoaderRefusesWhatIsNoSong) {
    MakeLoader();
    struct Case {
        const char* name;
        DMUS_OBJECTDESC description;
        Guid interfaceId;
        HResult want;
    };
    // The name itself is still there and names a real song; only its bit is missing.
    auto noName = Describe(L"MUSIC/song.mid");
    noName.validData = DMUS_OBJ_CLASS;
    auto otherClass = Describe(L"MUSIC/song.mid");
    otherClass.guidClass = CLSID_DirectMusicLoader;
    const Case cases[] = {
        {"missing file", Describe(L"MUSIC/none.mid"), IID_IDirectMusicSegment, E_FAIL},
        {"malformed file", Describe(L"MUSIC/bad.mid"), IID_IDirectMusicSegment, E_FAIL},
        {"a directory", Describe(L"MUSIC"), IID_IDirectMusicSegment, E_FAIL},
        {"no file name", noName, IID_IDirectMusicSegment, E_INVALIDARG},
        {"another class", otherClass, IID_IDirectMusicSegment, E_NOINTERFACE},
        {"another interface", Describe(L"MUSIC/song.mid"), IID_IDirectMusicLoader, E_NOINTERFACE},
        {"a character no byte holds", Describe(L"MUSIC/\x0416.mid"), IID_IDirectMusicSegment, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        // Starts with a pointer that is not null, so the check below proves that a failed
        // GetObject clears it.
        IDirectMusicSegment* segment = reinterpret_cast<IDirectMusicSegment*>(&segment_);
        EXPECT_EQ(loader_->GetObject(&c.description, c.interfaceId, &segment), c.want) << c.name;
        EXPECT_EQ(segment, nullptr) << c.name;
    }
    // The malformed file must not leave a half-made segment behind.
    EXPECT_EQ(LiveMusicObjects().segments, 0);
    EXPECT_EQ(loader_->SetSearchDirectory(GUID_DirectMusicAllTypes, L"/no/such/folder", false), E_FAIL);
    EXPECT_EQ(loader_->SetSearchDirectory(GUID_DirectMusicAllTypes, L"", false), E_INVALIDARG);
}

TEST_F(Music, EveryOperationCanBeMadeToFail) {
    struct Case {
        const char* op;
        HResult usual;
    };
    const Case cases[] = {{"CoInitialize", E_FAIL},
                          {"CoCreateInstance", E_FAIL},
                          {"SetSearchDirectory", E_FAIL},
                          {"GetObject", E_FAIL},
                          {"Init", E_FAIL},
                          {"AddPort", E_FAIL},
                          {"SetRepeats", E_FAIL},
                          {"PlaySegment", E_FAIL}};
    // The top bit makes it a failure, and the value differs from E_FAIL, so the injected code
    // cannot be confused with the usual one.
    const HResult code = static_cast<HResult>(0x88781234u);
    for (const auto& c : cases) {
        // Each operation fails once with its default result and once with a given code.
        for (const bool withCode : {false, true}) {
            SCOPED_TRACE(std::string(c.op) + (withCode ? " with a code" : ""));
            ClearInjectedFailures();
            const HResult want = withCode ? code : c.usual;
            if (withCode) {
                InjectFailure(c.op, 1, code);
            } else {
                InjectFailure(c.op);
            }
            HResult got = S_OK;
            const std::string op = c.op;
            if (op == "CoInitialize") {
                got = CoInitialize(nullptr);
            } else {
                // Only the operation under test may fail, so every step before it has to work. The
                // chain below stops at the failing call and releases what was made up to there.
                EXPECT_GE(CoInitialize(nullptr), 0);
                IDirectMusicLoader* loader = nullptr;
                IDirectMusicPerformance* performance = nullptr;
                IDirectMusicSegment* segment = nullptr;
                auto d = Describe(L"MUSIC/song.mid");
                got = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC,
                                       IID_IDirectMusicLoader, &loader);
                // After a failed CoCreateInstance there is no loader to go on with.
                if (op != "CoCreateInstance") {
                    HResult r = loader->SetSearchDirectory(GUID_DirectMusicAllTypes,
                                                           Wide(dir_.string()).c_str(), false);
                    if (op == "SetSearchDirectory") {
                        got = r;
                    } else {
                        got = loader->GetObject(&d, IID_IDirectMusicSegment, &segment);
                    }
                    // From here on the earlier result is overwritten: got ends up with the result
                    // of the operation named in the case.
                    if (op != "SetSearchDirectory" && op != "GetObject") {
                        CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                                         IID_IDirectMusicPerformance, &performance);
                        got = performance->Init(nullptr, nullptr, nullptr);
                        if (op != "Init") {
                            got = performance->AddPort(nullptr);
                        }
                        if (op == "SetRepeats") {
                            got = segment->SetRepeats(kRepeatForever);
                        } else if (op == "PlaySegment") {
                            // Reaches the injected failure only because Init and AddPort have
                            // succeeded; otherwise it would return E_FAIL for a different reason.
                            got = performance->PlaySegment(segment, DMUS_SEGF_BEAT, 0, nullptr);
                        }
                        performance->Release();
                    }
                    if (segment != nullptr) {
                        segment->Release();
                    }
                    loader->Release();
                }
            }
            EXPECT_EQ(got, want);
            CoUninitialize();
        }
    }
}

TEST_F(Music, InitFailsWithoutAnOutputOrASynthesiser) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                               IID_IDirectMusicPerformance, &performance_),
              S_OK);
    // The output exists but refuses to open, which is the first thing Init can fail on.
    headless::InstallAudio({.opens = false});
    EXPECT_EQ(performance_->Init(nullptr, nullptr, nullptr), E_FAIL);
    headless::InstallAudio({});
    // Here the output opens and the synthesiser is missing, so Init has something to undo.
    SetSynthFactory([](int) { return std::unique_ptr<Synth>(); });
    EXPECT_EQ(performance_->Init(nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_FALSE(AudioOutputOpen()) << "a failed Init gives the output back";
    EXPECT_EQ(performance_->AddPort(nullptr), E_FAIL);
    SetSynthFactory({});
    // The two failed attempts must not count as the one Init that is allowed.
    EXPECT_EQ(performance_->Init(nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(AudioOutputOpen());
    EXPECT_EQ(performance_->Init(nullptr, nullptr, nullptr), E_FAIL) << "once only";
    performance_->CloseDown();
    EXPECT_FALSE(AudioOutputOpen());
}

TEST_F(Music, GlobalParameters) {
    MakePlayer();
    const std::int32_t on = 1;
    const std::int32_t volume = 500;
    const float zeroTempo = 0.0f;
    const float doubleTempo = 2.0f;
    EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfAutoDownload, &on, 4), S_OK);
    EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfMasterVolume, &volume, 4), S_OK);
    // Volume is in hundredths of a decibel: 500 is +5 dB, and 10^(5/20) is about 1.778.
    EXPECT_NEAR(performance_->MasterGain(), std::pow(10.0, 0.25), 1e-5) << "+5 dB";
    // A tempo of zero would stop the song for good; it is refused and the factor keeps its value.
    EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfMasterTempo, &zeroTempo, 4), E_INVALIDARG);
    EXPECT_EQ(performance_->TempoFactor(), 1.0) << "songs keep their own tempo";
    EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfMasterTempo, &doubleTempo, 4), S_OK);
    EXPECT_EQ(performance_->TempoFactor(), 2.0);
    // The size has to fit the parameter, and in the next line an identifier that names no
    // parameter is refused too.
    EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfMasterVolume, &volume, 2), E_INVALIDARG);
    EXPECT_EQ(performance_->SetGlobalParam(CLSID_DirectMusicLoader, &volume, 4), E_INVALIDARG);
}

TEST_F(Music, VolumeScalesWhatIsHeard) {
    MakePlayer();
    ASSERT_EQ(segment_->SetRepeats(kRepeatForever), S_OK);
    auto loudness = [&](std::int32_t volume) {
        performance_->SetGlobalParam(GUID_PerfMasterVolume, &volume, 4);
        // Stopping and clearing before each run makes both measurements start at the song's first
        // note, so that only the volume differs between them.
        performance_->Stop(nullptr, nullptr, 0, 0);
        headless::ClearRenderedAudio();
        performance_->PlaySegment(segment_, DMUS_SEGF_BEAT, 0, nullptr);
        Advance(300);
        return test_support::RmsOfFrames(headless::RenderedAudio(), 0, 44100);
    };
    const double plain = loudness(0);
    const double louder = loudness(500);
    // Makes sure there is real sound before dividing by it.
    ASSERT_GT(plain, 100.0);
    EXPECT_NEAR(louder / plain, std::pow(10.0, 0.25), 0.02);
}

// A synthesiser whose instruments are still on their way in until the test
// says otherwise; it notes every key it is asked to play.
class LoadingSynth final : public Synth {
  public:
    LoadingSynth(int rate, const std::atomic<bool>* ready, std::vector<int>* keys)
        : rate_(rate), ready_(ready), keys_(keys) {}
    // In MIDI a note-on with velocity 0 is a note-off, so it is not counted as a key played.
    void NoteOn(int, int key, int velocity) override {
        if (velocity > 0) {
            keys_->push_back(key);
        }
    }
    void NoteOff(int, int) override {}
    void ControlChange(int, int, int) override {}
    void ProgramChange(int, int) override {}
    void PitchBend(int, int) override {}
    void AllNotesOff() override {}
    void AllSoundsOff() override {}
    void Reset() override {}
    // Two floats for each frame, left and right, all silent: the test goes by the keys and not by
    // sound.
    void Render(float* stereo, int frames) override { std::fill(stereo, stereo + 2 * frames, 0.0f); }
    int SampleRate() const override { return rate_; }
    bool Ready() const override { return ready_->load(); }

  private:
    int rate_;
    // Both pointers belong to the test, which must keep the flag and the list alive while notes
    // are played.
    const std::atomic<bool>* ready_;
    std::vector<int>* keys_;
};

TEST_F(Music, ASongWaitsAtItsStartForTheInstrumentsToLoad) {
    std::atomic<bool> ready{false};
    std::vector<int> keys;
    // Set before MakePlayer, because Init is what asks the factory for a synthesiser.
    SetSynthFactory([&](int rate) { return std::make_unique<LoadingSynth>(rate, &ready, &keys); });
    MakePlayer();
    ASSERT_EQ(performance_->PlaySegment(segment_, DMUS_SEGF_BEAT, 0, nullptr), S_OK);
    Advance(1500); // three notes' time
    EXPECT_TRUE(keys.empty());
    // The song counts as playing while it waits, so a caller does not start it again.
    EXPECT_TRUE(performance_->SongPlaying());
    ready = true;
    // Notes are half a second apart, so 700 ms hold the ones at 0 and 500. Had the song's time run
    // on during the wait, the first three would have been missed.
    Advance(700);
    EXPECT_EQ(keys, (std::vector<int>{60, 62})) << "the song from its first note on";
}

TEST_F(Music, PlayAndStopAreHeardAndReported) {
    MakePlayer();
    ASSERT_EQ(segment_->SetRepeats(kRepeatForever), S_OK);
    EXPECT_EQ(performance_->PlaySegment(nullptr, DMUS_SEGF_BEAT, 0, nullptr), E_INVALIDARG);
    ASSERT_EQ(performance_->PlaySegment(segment_, DMUS_SEGF_BEAT, 0, nullptr), S_OK);
    Advance(5000); // past the four seconds of the song
    EXPECT_TRUE(performance_->SongPlaying());
    const auto& audio = headless::RenderedAudio();
    EXPECT_GT(test_support::RmsOfFrames(audio, 0, 44100), 100.0);
    // The song is 4 seconds long, so sound in the fifth second can only come from the repeat.
    EXPECT_GT(test_support::RmsOfFrames(audio, 4 * 44100 + 100, 5 * 44100), 100.0)
        << "still sounding after its end";

    const std::size_t stoppedAt = headless::RenderedFrames();
    performance_->Stop(nullptr, nullptr, 0, 0);
    performance_->Stop(nullptr, nullptr, 0, 0);
    Advance(500);
    // The limiter delays what passes through it, so frames from before the stop still come out for
    // kLimiterDelayFrames afterwards. Silence is expected only after those.
    const std::size_t heardAt = stoppedAt + kLimiterDelayFrames;
    EXPECT_EQ(test_support::RmsOfFrames(headless::RenderedAudio(), heardAt, heardAt + 22050), 0.0)
        << "silent as soon as the stop reaches the output";
    EXPECT_FALSE(performance_->SongPlaying());

    // One start and one stop: the repeat of the song is not reported as a new start either.
    ASSERT_EQ(events_.size(), 2u) << "a second stop reports nothing";
    EXPECT_EQ(events_[0].kind, AudioEventKind::SongStart);
    EXPECT_EQ(events_[0].index, 0);
    EXPECT_EQ(events_[1].kind, AudioEventKind::MusicStop);
}

TEST_F(Music, APerformanceWithoutItsPortPlaysNothing) {
    MakeLoader();
    auto d = Describe(L"MUSIC/song.mid");
    ASSERT_EQ(loader_->GetObject(&d, IID_IDirectMusicSegment, &segment_), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                               IID_IDirectMusicPerformance, &performance_),
              S_OK);
    // Goes through the stages one by one: PlaySegment fails before Init and still fails after it,
    // as long as no port was added.
    EXPECT_EQ(performance_->PlaySegment(segment_, DMUS_SEGF_BEAT, 0, nullptr), E_FAIL) << "not initialised";
    ASSERT_EQ(performance_->Init(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(performance_->PlaySegment(segment_, DMUS_SEGF_BEAT, 0, nullptr), E_FAIL) << "no port";
    EXPECT_EQ(performance_->AddPort(&d), E_INVALIDARG) << "only the default port exists";
    // Refused attempts must not be reported as songs that started.
    EXPECT_TRUE(events_.empty());
}

TEST_F(Music, ASegmentReleasedWhilePlayingPlaysOnUntilStopped) {
    MakePlayer();
    ASSERT_EQ(segment_->SetRepeats(kRepeatForever), S_OK);
    ASSERT_EQ(performance_->PlaySegment(segment_, DMUS_SEGF_BEAT, 0, nullptr), S_OK);
    // Gives up the test's only reference. The performance has to hold its own while it plays, and
    // give it back later, or TearDown would count a live segment.
    segment_->Release();
    segment_ = nullptr;
    Advance(1000);
    EXPECT_GT(test_support::RmsOfFrames(headless::RenderedAudio(), 0, 44100), 100.0);
    performance_->Stop(nullptr, nullptr, 0, 0);
}

} // namespace
