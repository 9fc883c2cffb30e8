// Real sessions recorded: velmora2 --record on an X server (Xvfb), played with
// xdotool, then replayed by velmora2-sim, which must end in the state the game
// wrote when it ended.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pixels/bmp_decoder.h"
#include "tests/scenario/sim_run.h"
#include "tests/scenario/x_desktop.h"
#include "tests/sound_level.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class RecordedDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(VELMORA2_BINARY_DIR) / "scenario-runs" /
                 (std::string("recorded-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        recording = folder / "session.v2rec";
        ASSERT_TRUE(desktop.Start(folder)) << "Xvfb did not start";
        title = platform::LoadBmpFile((fs::path(VELMORA2_RUN_DIR) / "DATA/BASIC/Title.bmp").c_str());
        options = platform::LoadBmpFile((fs::path(VELMORA2_RUN_DIR) / "DATA/BASIC/Options.bmp").c_str());
        sky = platform::LoadBmpFile((fs::path(VELMORA2_RUN_DIR) / "DATA/LEVEL1/FonGame1.bmp").c_str());
        ASSERT_TRUE(title && options && sky);
    }

    // A game not yet seen to end is still ours to end; the desktop goes with the test.
    void TearDown() override { scenario::Stop(game); }

    // Starts velmora2 --record in a window; `preload` is a library put before SDL.
    void StartGame(const std::string& preload = "") {
        StartProgram({"--record", recording.string()}, preload);
    }
    // Starts velmora2 --replay of `script` in a window, its sound written to audio.raw.
    void StartReplay(const std::string& script) {
        std::ofstream(recording) << script;
        StartProgram({"--replay", recording.string()}, "", "SDL_AUDIODRIVER=disk");
    }
    // SDL's disk driver writes 44.1 kHz 16-bit stereo as it plays.
    std::uintmax_t SoundBytes() {
        std::error_code ec;
        const auto size = fs::file_size(folder / "audio.raw", ec);
        return ec ? 0 : size;
    }
    std::vector<std::int16_t> Sound() {
        std::ifstream raw(folder / "audio.raw", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(raw)), {});
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    void StartProgram(const std::vector<std::string>& args, const std::string& preload,
                      const std::string& audioDriver = "SDL_AUDIODRIVER=dummy") {
        std::vector<std::string> command{VELMORA2_GAME_PATH, "--window"};
        command.insert(command.end(), args.begin(), args.end());
        std::vector<std::string> env{audioDriver, "SDL_DISKAUDIOFILE=" + (folder / "audio.raw").string(),
                                     "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
        if (!preload.empty()) {
            env.push_back("LD_PRELOAD=" + preload);
        }
        game = desktop.Spawn(command, "", env, (folder / "output.txt").string());
        ASSERT_GT(game, 0);
    }

    int X(const std::string& command) { return desktop.X(command); }
    void Down(const std::string& key) { X("xdotool keydown " + key); }
    void Up(const std::string& key) { X("xdotool keyup " + key); }
    // The game's own clock as its recording has it so far: the frames it has
    // played and the milliseconds they took.
    struct Played {
        long long frames = 0, ms = 0;
    };
    Played PlayedSoFar() {
        Played played;
        ForEachFrameRun([&played](long long step, long long frames) {
            played.frames += frames;
            played.ms += frames * step;
        });
        return played;
    }
    // Each run of frames in the recording so far, with the milliseconds of each.
    void ForEachFrameRun(const std::function<void(long long step, long long frames)>& run) {
        std::istringstream lines(scenario::ReadFile(recording));
        long long step = 0;
        for (std::string verb; lines >> verb;) {
            if (verb == "step") {
                lines >> step;
            } else if (verb == "frames") {
                long long n = 0;
                lines >> n;
                run(step, n);
            }
            std::string rest;
            std::getline(lines, rest);
        }
    }
    // Waits until the game has played `frames` more frames and `ms` more of its
    // own time, however slow the machine; false when it did not (or ended).
    bool WaitPlayed(long long frames, long long ms) {
        const Played from = PlayedSoFar();
        return scenario::WaitUntil(
            [&] {
                const Played now = PlayedSoFar();
                return (now.frames >= from.frames + frames && now.ms >= from.ms + ms) ||
                       !scenario::Running(game);
            },
            std::chrono::milliseconds(4 * ms + 60000), 10ms);
    }
    // Holds a key until frames have read it, then lets go until the game's
    // clock is past the menu's 0.2 s key gate.
    void Key(const std::string& key) {
        Down(key);
        WaitPlayed(2, 0);
        Up(key);
        WaitPlayed(2, 300);
    }
    scenario::Picture Screenshot() { return desktop.Screenshot((folder / "screen.png").string()); }
    // Waits until rows [top, bottom) show the bitmap.
    bool WaitForScreen(const platform::DecodedBitmap& bitmap, int top, int bottom) {
        return scenario::WaitUntil([&] { return scenario::Match(Screenshot(), bitmap, top, bottom) > 0.95; },
                                   60000ms, 250ms);
    }
    // The game's end state and the replay's, equal field for field.
    void ExpectReplayEndsTheSame(const std::string& name) {
        const std::string script = scenario::ReadFile(recording);
        ASSERT_EQ(script.rfind("final end\n", 0), 0u);
        const auto replay = scenario::RunSim(name, script);
        ASSERT_EQ(replay.exitCode, 0) << replay.errors;
        scenario::SimRun recorded;
        recorded.folder = folder.string();
        const auto want = recorded.State("session.v2rec");
        const auto got = replay.State("end");
        for (const auto& [field, value] : want.values) {
            EXPECT_EQ(got[field], value) << field;
        }
        EXPECT_EQ(got.values.size(), want.values.size());
        ASSERT_EQ(got.sprites.size(), 32u);
        for (std::size_t i = 0; i < want.sprites.size(); ++i) {
            const auto &a = want.sprites[i], &b = got.sprites[i];
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.frame == b.frame && a.visible == b.visible &&
                        a.finished == b.finished)
                << "sprite " << i;
        }
        ASSERT_EQ(got.cityGrid.size(), 20u);
        for (std::size_t c = 0; c < 20; ++c) {
            EXPECT_EQ(got.cityGrid[c], want.cityGrid[c]) << "city column " << c;
        }
        EXPECT_EQ(scenario::ReadFile(fs::path(replay.folder) / "end.json"),
                  scenario::ReadFile(recording.string() + ".json"));
        replayEvents = replay.events;
        replayEnd = got;
    }

    fs::path folder, recording;
    scenario::XDesktop desktop;
    pid_t game = -1;
    std::optional<platform::DecodedBitmap> title, options, sky;
    std::vector<std::string> replayEvents;
    scenario::GameSnapshot replayEnd;
};

bool Has(const std::vector<std::string>& events, const std::string& text) {
    for (const auto& e : events) {
        if (e.size() > text.size() && e.compare(e.size() - text.size(), text.size(), text) == 0 &&
            e[e.size() - text.size() - 1] == ' ') {
            return true;
        }
    }
    return false;
}

} // namespace

TEST_F(RecordedDesktop, AWholeSessionReplaysToTheSameEndState) {
    StartGame();
    ASSERT_TRUE(WaitForScreen(*title, 0, 600)) << "the title screen never showed";
    Key("Return"); // new game
    ASSERT_TRUE(WaitForScreen(*sky, 40, 95)) << "the play field never showed";
    // Bomb all the way down: the plane comes down 40 px a pass, 3.5 s a pass,
    // to the city's lowest rows after some 50 s, where it crashes or lands.
    Down("space");
    ASSERT_TRUE(WaitPlayed(2, 50000));
    Up("space");
    ASSERT_TRUE(WaitPlayed(2, 5000));
    Key("Escape");
    ASSERT_TRUE(WaitForScreen(*title, 0, 200));
    Key("Down");   // options
    Key("Return"); // the options screen
    ASSERT_TRUE(WaitForScreen(*options, 100, 250));
    Key("Return"); // music off
    Key("Escape");
    ASSERT_TRUE(WaitForScreen(*title, 0, 200));
    Key("Up"); // new game
    Key("Up"); // exit
    Key("Return");
    ASSERT_EQ(scenario::WaitExit(game, 30000ms), 0);
    game = -1;

    ExpectReplayEndsTheSame("recorded-session-replay");
    EXPECT_EQ(replayEnd["musicOn"], 0);
    EXPECT_EQ(replayEnd["menuSelection"], 3);
    EXPECT_TRUE(Has(replayEvents, "sound 5") || replayEnd["levelComplete"] == 1 || replayEnd["level"] > 1)
        << "neither a crash nor a landing";
    EXPECT_TRUE(Has(replayEvents, "sound 3")) << "no bomb was dropped";
}

TEST_F(RecordedDesktop, FramesPacedAt7And33MsReplayTheSame) {
    StartGame(VELMORA2_PACING_SHIM);
    ASSERT_TRUE(WaitForScreen(*title, 0, 600)) << "the title screen never showed";
    Key("Return");
    ASSERT_TRUE(WaitForScreen(*sky, 40, 95));
    Down("space");
    ASSERT_TRUE(WaitPlayed(2, 8000));
    Up("space");
    Key("Escape");
    ASSERT_TRUE(WaitForScreen(*title, 0, 200));
    Key("Down");
    Key("Return");
    ASSERT_TRUE(WaitForScreen(*options, 100, 250));
    Key("Down");
    Key("Return"); // sound off
    Key("Escape");
    ASSERT_TRUE(WaitForScreen(*title, 0, 200));
    Key("Up");
    Key("Up");
    Key("Return");
    ASSERT_EQ(scenario::WaitExit(game, 30000ms), 0);
    game = -1;

    // The frames really came at that pace: every other one 33 ms or more.
    std::map<bool, long long> framesByLength; // true: 30 ms or more
    ForEachFrameRun(
        [&framesByLength](long long step, long long frames) { framesByLength[step >= 30] += frames; });
    EXPECT_GT(framesByLength[true] * 3, framesByLength[false] + framesByLength[true]);
    EXPECT_GT(framesByLength[false], 0);

    ExpectReplayEndsTheSame("recorded-paced-replay");
    EXPECT_EQ(replayEnd["soundOn"], 0);
    EXPECT_TRUE(Has(replayEvents, "sound 3")) << "no bomb was dropped";
}

TEST_F(RecordedDesktop, AGameKilledInPlayLeavesARunnableRecording) {
    StartGame();
    ASSERT_TRUE(WaitForScreen(*title, 0, 600));
    Key("Return");
    ASSERT_TRUE(WaitForScreen(*sky, 40, 95));
    Down("space");
    ASSERT_TRUE(WaitPlayed(2, 3000));
    kill(game, SIGKILL);
    ASSERT_EQ(scenario::WaitExit(game, 5000ms), 128 + SIGKILL);
    game = -1;
    EXPECT_FALSE(fs::exists(recording.string() + ".json")) << "a killed game writes no end state";
    const auto replay = scenario::RunSim("recorded-killed-replay", scenario::ReadFile(recording));
    ASSERT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(replay.State("end")["gameState"], 1) << "the replay reaches the play the game was killed in";
    EXPECT_TRUE(Has(replay.events, "sound 3"));
}

// A closed terminal (SIGHUP) ends the game as SIGTERM does: the recording
// finished, its end state written beside it.
TEST_F(RecordedDesktop, AHangUpEndsTheGameAsATerminationDoes) {
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal == SIGHUP ? "SIGHUP" : "SIGTERM");
        StartGame();
        ASSERT_TRUE(WaitForScreen(*title, 0, 600)) << "the title screen never showed";
        kill(game, signal);
        ASSERT_EQ(scenario::WaitExit(game, 10000ms), 0) << scenario::ReadFile(folder / "output.txt");
        game = -1;
        EXPECT_TRUE(fs::exists(recording.string() + ".json")) << "the end state is written";
        ExpectReplayEndsTheSame(signal == SIGHUP ? "recorded-hangup-replay" : "recorded-term-replay");
    }
}

// A second game started in the same folder with the same log and recording
// is told on standard error and plays without them; the first one's files
// stay its own.
TEST_F(RecordedDesktop, ASecondGameInTheSameFolderLeavesTheFirstOnesFilesAlone) {
    const std::vector<std::string> args = {VELMORA2_GAME_PATH, "--window", "--log", "--record",
                                           recording.string()};
    const std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    game = desktop.Spawn(args, folder.string(), env, (folder / "output.txt").string());
    ASSERT_TRUE(WaitForScreen(*title, 0, 600)) << "the title screen never showed";
    const std::uintmax_t logBefore = fs::file_size(folder / "log.txt");
    // All but its last line, whose frame count the game rewrites in place.
    const std::string whole = scenario::ReadFile(recording);
    const std::string recordingBefore = whole.substr(0, whole.rfind("\nframes ") + 1);
    ASSERT_GT(logBefore, 0u);

    const pid_t second = desktop.Spawn(args, folder.string(), env, (folder / "second.txt").string());
    std::string said;
    for (int i = 0; i < 120 && said.find("playing without a log") == std::string::npos; ++i) {
        std::this_thread::sleep_for(250ms);
        said = scenario::ReadFile(folder / "second.txt");
    }
    kill(second, SIGTERM);
    EXPECT_EQ(scenario::WaitExit(second, 10000ms), 0) << said;
    EXPECT_NE(said.find("velmora2: " + recording.string() +
                        " is being recorded by another game; playing without recording\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("velmora2: " + (folder / "log.txt").string() +
                        " cannot be written (another game is writing it); playing without a log\n"),
              std::string::npos)
        << said;
    EXPECT_GE(fs::file_size(folder / "log.txt"), logBefore) << "the first game's log was emptied";
    EXPECT_EQ(scenario::ReadFile(recording).rfind(recordingBefore, 0), 0u)
        << "the first game's recording changed";

    kill(game, SIGTERM);
    ASSERT_EQ(scenario::WaitExit(game, 10000ms), 0) << scenario::ReadFile(folder / "output.txt");
    game = -1;
    ExpectReplayEndsTheSame("recorded-two-games-replay");
}

// The game's files beside a copy of the program, one song damaged: the game
// plays silent as it always has, and says why on standard error.
TEST_F(RecordedDesktop, ARefusedSongAndTheSilenceItBringsAreSaidOnStandardError) {
    scenario::LinkGameFiles(folder, [](const std::string& relative, const fs::path& to) {
        if (relative != "MUSIC/guitar.mid") {
            return false;
        }
        std::ofstream(to) << "MThd and nothing of a song";
        return true;
    });
    // A link, not a copy: the program finds its files beside its own path.
    fs::create_hard_link(VELMORA2_GAME_PATH, folder / "velmora2");
    game = desktop.Spawn({(folder / "velmora2").string(), "--window"}, folder.string(),
                         {"SDL_AUDIODRIVER=dummy"}, (folder / "output.txt").string());
    ASSERT_TRUE(WaitForScreen(*title, 0, 600)) << "the title screen never showed";
    // The songs may load after the first picture: wait for what the game says of them.
    const std::string expected = "velmora2: the song " + folder.string() +
                                 "/MUSIC/guitar.mid is refused: not a MIDI song the game can play\n"
                                 "velmora2: the game plays silent: without its songs it starts neither music "
                                 "nor sound effects\n";
    std::string said;
    for (int i = 0; i < 120 && said.find(expected) == std::string::npos; ++i) {
        std::this_thread::sleep_for(250ms);
        said = scenario::ReadFile(folder / "output.txt");
    }
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    kill(game, SIGTERM);
    EXPECT_NE(scenario::WaitExit(game, 10000ms), -1);
    game = -1;
}

TEST_F(RecordedDesktop, AReplayOnTheDesktopPlaysTheScriptWithItsMusicAndIgnoresTheKeyboard) {
    // Twelve seconds on the title screen with its song, then a game the script
    // starts; a player's Enter in those seconds must not start one.
    StartReplay("final end\nframes 2\nwait 12000\ntap enter\nwait 60000\n");
    ASSERT_TRUE(WaitForScreen(*title, 0, 600)) << "the title screen never showed";
    ASSERT_EQ(scenario::WaitExit(game, 0ms), -1);
    // Would start a game if the keyboard were read: held until the sound
    // output shows a good part of a second played.
    const auto heard = SoundBytes();
    Down("Return");
    scenario::WaitUntil([&] { return SoundBytes() >= heard + 44100 * 4 / 2; }, 30000ms, 20ms);
    Up("Return");
    EXPECT_GT(scenario::Match(Screenshot(), *title, 0, 600), 0.95) << "the player's Enter reached the game";
    ASSERT_TRUE(WaitForScreen(*sky, 40, 95)) << "the script's Enter did not start the game";
    const auto song = Sound();
    EXPECT_GT(test_support::RmsOfSamples(song, song.size() / 4, song.size()), 300.0) << "no music";
    Down("Escape"); // ends the replay, long before the script would
    EXPECT_EQ(scenario::WaitExit(game, 30000ms), 0);
    game = -1;
    EXPECT_FALSE(fs::exists(fs::path(VELMORA2_RUN_DIR) / "end.json")) << "a replay to watch writes no files";
}

TEST_F(RecordedDesktop, AReplayOnTheDesktopEndsWithItsScript) {
    StartReplay("frames 2\ntap enter\nwait 1500\n");
    EXPECT_EQ(scenario::WaitExit(game, 60000ms), 0);
    game = -1;
}
