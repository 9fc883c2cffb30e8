/*
 * Drives the game's music functions against a headless audio output and a virtual clock, so that
 * time passes only when a test calls Advance. The fixture builds a temporary working folder with
 * five short songs, and the tests then judge the result by the rendered samples, the recorded
 * audio events, the log file and the counts of live music objects. Injected failures stand in for
 * a broken sound system. Each test ends in ReleaseMusic and a check that nothing is still held,
 * whatever state the test left behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music.h"
#include "platform/services/audio_events.h"
#include "platform/services/audio_output.h"
#include "platform/services/clock.h"
#include "platform/support/fault.h"
#include "platform/headless/headless_audio.h"
#include "platform/sound/limiter.h"
#include "platform/sound/synth.h"
#include "platform/support/text.h"
#include "shell/log.h"
#include "tests/platform/midi_builder.h"
#include "tests/sound_level.h"

using namespace platform::literals;

namespace {

namespace fs = std::filesystem;

// The order is the song number: entry 3 is what the tests expect in songSegments[3].
const char* const kSongNames[kSongCount] = {"test.mid", "Pilot.mid", "skymusic.mid", "guitar.mid",
                                            "skymusic2.mid"};

// Copies whole stereo frames, two samples each; the caller must keep from + count within the
// audio.
std::vector<std::int16_t> Frames(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
    return {s.begin() + static_cast<std::ptrdiff_t>(2 * from),
            s.begin() + static_cast<std::ptrdiff_t>(2 * (from + count))};
}

// The game's music in a folder of its own, with five small songs: the title
// song lasts one second, the play songs two.
class GameMusic : public ::testing::Test {
  protected:
    void SetUp() override {
        UseFolder(fs::temp_directory_path() / ("v2_game_music_test" + std::to_string(::getpid())));
    }

    // Sets up a fresh folder and audio state. A test may call it again to move elsewhere, so it
    // first returns to the original directory and deletes the folder it had been using.
    void UseFolder(const fs::path& folder) {
        if (!home_.empty()) {
            fs::current_path(home_);
        }
        if (!folder_.empty()) {
            fs::remove_all(folder_);
        }
        folder_ = folder;
        fs::remove_all(folder_);
        for (int song = 0; song < kSongCount; ++song) {
            test_midi::Write(folder_ / "MUSIC" / kSongNames[song],
                             test_midi::Melody(song == 0 ? 2 : 4, static_cast<std::uint8_t>(60 + 5 * song)));
        }
        // Taken on the first call only; later calls come after the working directory has already
        // been changed.
        if (home_.empty()) {
            home_ = fs::current_path();
        }
        fs::current_path(folder_);
        platform::SetClockSource(&clock_);
        platform::headless::InstallAudio({.sampleRate = 44100, .bufferFrames = 512});
        platform::SetSynthFactory({});
        platform::ClearInjectedFailures();
        platform::ResetMusicObjectCounts();
        platform::SetAudioEventListener([this](const platform::AudioEvent& e) { events_.push_back(e); });
        musicOn = 1;
        // Follows the change of directory because Log reads log.txt from the new folder.
        ResetLog();
    }

    void TearDown() override {
        // Music is released while the audio output and the clock are still installed, and before
        // the object counts are read.
        ReleaseMusic();
        const auto live = platform::LiveMusicObjects();
        EXPECT_EQ(live.segments + live.performances + live.loaders, 0) << "everything given back";
        EXPECT_EQ(live.comDepth, 0);
        logEnabled = 0;
        musicOn = 1;
        // The listener captures this fixture, so it has to go before the fixture is destroyed.
        platform::SetAudioEventListener({});
        platform::ClearInjectedFailures();
        platform::headless::UninstallAudio();
        platform::SetClockSource(nullptr);
        // Leaves the folder before deleting it.
        fs::current_path(home_);
        fs::remove_all(folder_);
    }

    // Moves the clock first; rendering then catches up with it, so 500 ms adds about 22050 frames
    // at 44100 Hz.
    void Advance(int ms) {
        clock_.AdvanceMilliseconds(static_cast<std::uint64_t>(ms));
        platform::headless::RenderAudioUntilNow();
    }

    // A file that does not exist reads as an empty string, so comparing with "" also covers a log
    // that was never created.
    std::string Log() const {
        std::ifstream in(folder_ / "log.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<platform::AudioEventKind> Kinds() const {
        std::vector<platform::AudioEventKind> kinds;
        for (const auto& e : events_) {
            kinds.push_back(e.kind);
        }
        return kinds;
    }

    const std::vector<std::int16_t>& Audio() const { return platform::headless::RenderedAudio(); }

    platform::VirtualClock clock_;
    // Empty until the first UseFolder, which uses that to tell whether the original directory is
    // known.
    fs::path home_;
    fs::path folder_;
    std::vector<platform::AudioEvent> events_;
};

TEST_F(GameMusic, StartUpPlaysTheTitleSongWithoutALogLine) {
    ASSERT_TRUE(InitMusic(nullptr));
    for (auto* segment : songSegments) {
        ASSERT_NE(segment, nullptr);
        // DirectMusic's value for endless repetition, set on every song.
        EXPECT_EQ(segment->Repeats(), 0xFFFFFFFFu);
    }
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].kind, platform::AudioEventKind::SongStart);
    EXPECT_EQ(events_[0].index, 0);
    EXPECT_EQ(Log(), "");
    Advance(500);
    EXPECT_GT(test_support::RmsOfFrames(Audio(), 0, 22050), 100.0);
    // A gain of 10 to the power 5/20, about 1.778.
    EXPECT_NEAR(musicPerformance->MasterGain(), std::pow(10.0, 0.25), 1e-5) << "+5 dB";
    EXPECT_EQ(musicPerformance->TempoFactor(), 1.0) << "the zero master tempo is refused";
}

TEST_F(GameMusic, AMissingSongFailsLoadSongsAndLeavesTheGameSilent) {
    fs::remove(folder_ / "MUSIC" / "guitar.mid");
    EXPECT_FALSE(InitMusic(nullptr));
    // Songs load in order, so those before the missing one stay loaded until ReleaseMusic.
    EXPECT_NE(songSegments[2], nullptr);
    EXPECT_EQ(songSegments[3], nullptr) << "LoadSongs stopped at song 3";
    EXPECT_EQ(songSegments[4], nullptr);
    EXPECT_EQ(musicPerformance, nullptr);
    EXPECT_FALSE(PlaySong(1));
    StopMusic();
    Advance(1000);
    EXPECT_FALSE(platform::AudioOutputOpen());
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(Log(), "");
}

TEST_F(GameMusic, TheLoopingSongIsStillSoundingAfterItsEnd) {
    ASSERT_TRUE(InitMusic(nullptr));
    Advance(3500);
    EXPECT_TRUE(musicPerformance->SongPlaying());
    // The title song lasts one second, so the half second measured here, from 3.0 to 3.5 s,
    // belongs to its fourth pass.
    EXPECT_GT(test_support::RmsOfFrames(Audio(), 3 * 44100, 3 * 44100 + 22050), 100.0);
}

TEST_F(GameMusic, StopMusicIsSilentWithinOneBuffer) {
    ASSERT_TRUE(InitMusic(nullptr));
    Advance(700);
    const std::size_t stoppedAt = platform::headless::RenderedFrames();
    StopMusic();
    StopMusic();
    Advance(500);
    const auto buffer = static_cast<std::size_t>(platform::AudioOutputBufferFrames());
    // The buffer just before the stop must be audible, or the silence after it would prove
    // nothing.
    EXPECT_GT(test_support::RmsOfFrames(Audio(), stoppedAt - buffer, stoppedAt), 100.0);
    // One buffer is allowed to pass after the stop; from then on every sample must be exactly
    // zero.
    EXPECT_EQ(test_support::RmsOfFrames(Audio(), stoppedAt + buffer, stoppedAt + 22050), 0.0);
    EXPECT_EQ(Kinds(),
              (std::vector{platform::AudioEventKind::SongStart, platform::AudioEventKind::MusicStop}))
        << "stopping what is already stopped changes nothing";
}

TEST_F(GameMusic, SwitchingSongsRestartsFromTheBeginning) {
    ASSERT_TRUE(InitMusic(nullptr));
    Advance(300);
    const std::size_t first = platform::headless::RenderedFrames();
    EXPECT_TRUE(PlaySong(2));
    Advance(1200);
    const std::size_t second = platform::headless::RenderedFrames();
    EXPECT_TRUE(PlaySong(2));
    Advance(500);
    // Each start reaches the output the limiter's look-ahead later.
    const auto a = Frames(Audio(), first + platform::kLimiterDelayFrames, 20000);
    // Both starts are made after whole Advance calls and compared over 20000 frames, about 0.45 s,
    // which fits in the 500 ms rendered after the second.
    const auto b = Frames(Audio(), second + platform::kLimiterDelayFrames, 20000);
    EXPECT_GT(test_support::RmsOfFrames(a, 0, 20000), 100.0);
    EXPECT_TRUE(a == b) << "the same song from its first sample both times";
    const std::string line = std::string("проигрываем мелодию номер "_cp1251) + "2\r\n";
    // Two lines for two PlaySong calls; the title song from start-up writes none.
    EXPECT_EQ(Log(), line + line);
    // Start of song 0, stop, start of song 2, stop, start of song 2: a switch stops the old song
    // even when the new one is the same.
    ASSERT_EQ(events_.size(), 5u);
    EXPECT_EQ(events_[2].kind, platform::AudioEventKind::SongStart);
    EXPECT_EQ(events_[2].index, 2);
    EXPECT_EQ(events_[3].kind, platform::AudioEventKind::MusicStop);
}

TEST_F(GameMusic, WithMusicOffPlaySongDoesNothing) {
    ASSERT_TRUE(InitMusic(nullptr));
    musicOn = 0;
    EXPECT_TRUE(PlaySong(3));
    // The one event is the title song's start from InitMusic, and that song plays on.
    EXPECT_EQ(events_.size(), 1u) << "neither stopped nor started";
    EXPECT_EQ(Log(), "");
    Advance(300);
    EXPECT_TRUE(musicPerformance->SongPlaying());
}

TEST_F(GameMusic, ReleaseWithoutStartUpStillClosesCom) {
    ReleaseMusic();
    ReleaseMusic();
    const auto live = platform::LiveMusicObjects();
    // Each release makes its own call even with nothing initialised, while the depth must not fall
    // below zero.
    EXPECT_EQ(live.comUninitializeCalls, 2);
    EXPECT_EQ(live.comDepth, 0);
}

TEST_F(GameMusic, AWorkingDirectoryWithBytesAboveAsciiIsPassedAsGiven) {
    // The escapes are single bytes that do not form valid UTF-8, so a conversion on the way would
    // alter the path.
    UseFolder(fs::temp_directory_path() /
              ("v2_game_music_\xCF\xF0\xEE\xE1\xE0" + std::to_string(::getpid())));
    EXPECT_TRUE(InitMusic(nullptr));
    EXPECT_EQ(musicLoader->SearchDirectory(), fs::current_path().string());
}

TEST_F(GameMusic, AWorkingDirectoryLongerThanMaxPathIsTakenWhole) {
    const fs::path parent = fs::temp_directory_path() / ("v2_game_music_deep" + std::to_string(::getpid()));
    // A single file name is commonly limited to 255 bytes, so the length comes from a
    // 250-character name together with its parent path.
    UseFolder(parent / std::string(250, 'd'));
    ASSERT_GE(fs::current_path().string().size(), 260u);
    EXPECT_TRUE(InitMusic(nullptr));
    ASSERT_NE(musicLoader, nullptr);
    EXPECT_EQ(musicLoader->SearchDirectory(), fs::current_path().string());
    // Released before UseFolder, which resets the object counts and deletes the folder in use.
    ReleaseMusic();
    UseFolder(fs::temp_directory_path() / ("v2_game_music_test" + std::to_string(::getpid())));
    // UseFolder deleted only the inner folder, so the parent is left to remove here.
    fs::remove_all(parent);
}

TEST_F(GameMusic, NoSoundDeviceMeansNoMusic) {
    platform::headless::InstallAudio({.opens = false});
    EXPECT_FALSE(InitMusic(nullptr));
    // Unlike with a missing song, start-up gets as far as creating the performance before it
    // fails.
    EXPECT_NE(musicPerformance, nullptr);
    EXPECT_FALSE(PlaySong(0));
    EXPECT_EQ(Log(), "");
}

TEST_F(GameMusic, EachFailingStepFailsStartUp) {
    struct Case {
        const char* op;
        int nth;
    };
    // The number picks which call fails: GetObject 4 lets three songs load first, and
    // CoCreateInstance appears twice to break two separate creations.
    const Case cases[] = {{"CoInitialize", 1}, {"CoCreateInstance", 1}, {"SetSearchDirectory", 1},
                          {"GetObject", 4},    {"CoCreateInstance", 2}, {"Init", 1},
                          {"AddPort", 1},      {"SetRepeats", 5},       {"PlaySegment", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " call " + std::to_string(c.nth));
        // Drops the previous case's failure so that only one is armed at a time.
        platform::ClearInjectedFailures();
        platform::InjectFailure(c.op, c.nth);
        EXPECT_FALSE(InitMusic(nullptr));
        // Cleans up after a start-up that stopped halfway; the counts below show that each partial
        // state is fully given back.
        ReleaseMusic();
        const auto live = platform::LiveMusicObjects();
        EXPECT_EQ(live.segments + live.performances + live.loaders + live.comDepth, 0);
    }
    EXPECT_FALSE(platform::AudioOutputOpen());
    // Events gather over all the cases, so an empty list means that no song started in any of
    // them.
    EXPECT_TRUE(events_.empty());
}

} // namespace
