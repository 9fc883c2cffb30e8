// The game for real: velmora2 on an X server (Xvfb) with SDL's disk audio
// driver, driven with xdotool, watched through screenshots of the X display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pixels/bmp_decoder.h"
#include "tests/scenario/sim_run.h"
#include "tests/scenario/x_desktop.h"
#include "tests/sound_level.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using scenario::Match;
using scenario::Spawn;
using scenario::WaitExit;

namespace {

// SDL's disk driver writes the game's 44.1 kHz 16-bit stereo as it plays.
constexpr std::uintmax_t kAudioBytesPerSecond = 44100 * 2 * 2;

class RealDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = scenario::FreshRunFolder(std::string("real-desktop-") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        frameCounter = scenario::FrameCounter(folder / "log.txt");
        ASSERT_TRUE(desktop.Start(folder)) << "Xvfb did not start";
    }

    // A game not yet seen to end is still ours to end, whatever the test found.
    void TearDown() override { scenario::Stop(game); }

    // Waits for the game to end; only a game that ended is forgotten, so one
    // that outlives the wait is killed by TearDown.
    int WaitGameExit(std::chrono::milliseconds timeout) {
        const int code = WaitExit(game, timeout);
        if (code != -1) {
            game = -1;
        }
        return code;
    }

    int X(const std::string& command) { return desktop.X(command); }
    // True while the game has not ended (an ended one is left for WaitExit to reap).
    bool GameRunning() { return scenario::Running(game); }
    // Waits until `frames` more frames have read the keyboard (the games here run with --log).
    void WaitFrames(int frames) {
        frameCounter.WaitFrames(frames, [&] { return GameRunning(); });
    }
    // Holds a key for 150 ms and until a frame has read the keyboard after
    // that, then lets go until frames have seen the release: on a loaded
    // machine a fixed hold may fall between two frames. The hold stays short
    // of the menu's 0.2 s key gate wherever frames come faster than that; the
    // 350 ms after the release is that gate passing on the game's clock,
    // which is the real one, so no slowness of the machine can shorten it.
    void Key(const std::string& key) {
        X("xdotool keydown " + key);
        std::this_thread::sleep_for(150ms);
        WaitFrames(1);
        X("xdotool keyup " + key);
        std::this_thread::sleep_for(350ms);
        WaitFrames(2);
    }
    scenario::Picture Screenshot(const std::string& name) {
        return desktop.Screenshot((folder / (name + ".png")).string());
    }
    bool WaitForWindow() {
        if (!desktop.WaitForWindow("Velmora 2", 60000ms).empty()) {
            return true;
        }
        ADD_FAILURE() << "no game window; the X server holds:\n" << desktop.XOutput("xwininfo -root -tree");
        return false;
    }
    // Takes screenshots until rows [top, bottom) show the bitmap (a slow build
    // may take seconds to start).
    bool WaitForScreen(const std::string& name, const platform::DecodedBitmap& bitmap, int top, int bottom);
    // Waits until the menu cursor (40 x 20 at x 20) stands on `row` of the title menu.
    bool WaitForCursorRow(const platform::DecodedBitmap& title, int row);
    std::uintmax_t AudioBytes() {
        std::error_code ec;
        const auto size = fs::file_size(folder / "audio.raw", ec);
        return ec ? 0 : size;
    }
    // Waits until the sound output has grown by `bytes` (it is written as it
    // plays); the size then.
    std::uintmax_t WaitAudio(std::uintmax_t bytes) {
        const auto until = AudioBytes() + bytes;
        scenario::WaitUntil([&] { return AudioBytes() >= until || !GameRunning(); }, 60000ms, 20ms);
        return AudioBytes();
    }

    scenario::XDesktop desktop;
    fs::path folder;
    pid_t game = -1;
    scenario::FrameCounter frameCounter;
};

bool RealDesktop::WaitForScreen(const std::string& name, const platform::DecodedBitmap& bitmap, int top,
                                int bottom) {
    return scenario::WaitUntil([&] { return Match(Screenshot(name), bitmap, top, bottom) > 0.95; }, 60000ms,
                               250ms);
}

bool RealDesktop::WaitForCursorRow(const platform::DecodedBitmap& title, int row) {
    return scenario::WaitUntil([&] { return scenario::CursorRow(Screenshot("cursor"), title) == row; },
                               30000ms);
}

} // namespace

TEST_F(RealDesktop, ShowsTheTitleThenThePlayFieldAndSoundsTheSongAndTheButton) {
    game = desktop.Spawn({VELMORA2_GAME_PATH, "--log"}, folder.string(),
                         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (folder / "audio.raw").string()},
                         (folder / "output.txt").string());
    ASSERT_TRUE(WaitForWindow());
    const auto title = platform::LoadBmpFile((folder / "DATA/BASIC/Title.bmp").c_str());
    const auto options = platform::LoadBmpFile((folder / "DATA/BASIC/Options.bmp").c_str());
    const auto background = platform::LoadBmpFile((folder / "DATA/LEVEL1/FonGame1.bmp").c_str());
    ASSERT_TRUE(title && options && background);
    ASSERT_TRUE(WaitForScreen("title", *title, 0, 600)) << "the title screen never showed";
    // Let the title song play for a while.
    const auto songStart = AudioBytes();
    const auto songEnd = WaitAudio(kAudioBytesPerSecond * 3 / 2);

    // Silence once music is switched off on the options screen, then one
    // button click on the title menu.
    ASSERT_TRUE(WaitForCursorRow(*title, 0));
    Key("Down"); // options row
    ASSERT_TRUE(WaitForCursorRow(*title, 1)) << "Down did not move the menu cursor";
    Key("Return"); // options screen
    ASSERT_TRUE(WaitForScreen("options", *options, 100, 250));
    Key("Return"); // music off
    const auto silenceStart = WaitAudio(kAudioBytesPerSecond * 6 / 10);
    const auto silenceEnd = WaitAudio(kAudioBytesPerSecond * 6 / 10);
    Key("Escape");
    ASSERT_TRUE(WaitForScreen("title-again", *title, 0, 200));
    X("xdotool keydown Up");
    std::this_thread::sleep_for(150ms);
    WaitFrames(1);
    X("xdotool keyup Up");
    const auto clickEnd = WaitAudio(kAudioBytesPerSecond * 6 / 10);
    ASSERT_TRUE(WaitForCursorRow(*title, 0)) << "Up did not move the menu cursor";

    Key("Return"); // Up moved the cursor from options to new game
    ASSERT_TRUE(WaitForScreen("play", *background, 40, 95)) << "the play field's sky never showed";
    EXPECT_LT(Match(Screenshot("play-now"), *title, 60, 160, 80, 720), 0.5) << "the game's name still shows";

    // Esc back to the title, up to the exit row, Enter: the game ends cleanly.
    Key("Escape");
    ASSERT_TRUE(WaitForScreen("title-last", *title, 0, 200));
    Key("Up");
    Key("Return");
    EXPECT_EQ(WaitGameExit(10000ms), 0) << "the exit row must end the program with code 0";

    std::ifstream raw(folder / "audio.raw", std::ios::binary);
    std::vector<std::int16_t> samples(fs::file_size(folder / "audio.raw") / 2);
    raw.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    ASSERT_GT(songEnd, songStart + 44100u) << "no audio was written";
    EXPECT_GT(test_support::RmsOfSamples(samples, songStart / 2, songEnd / 2), 300.0)
        << "the title song is not heard";
    EXPECT_LT(test_support::RmsOfSamples(samples, silenceStart / 2, silenceEnd / 2), 30.0)
        << "music off must be silent";
    // Music is off from the silence on, so the click is the one sound up to
    // clickEnd; it may reach the output before the key's command returns.
    EXPECT_GT(test_support::LoudestRms(samples, silenceEnd / 2, clickEnd / 2, 2 * 441), 300.0)
        << "the button click is not heard";
}

TEST_F(RealDesktop, WindowedWithTheLogOnAndEndedFromTheMenu) {
    game = desktop.Spawn({VELMORA2_GAME_PATH, "--window", "--log"}, folder.string(),
                         {"SDL_AUDIODRIVER=dummy"}, (folder / "output.txt").string());
    ASSERT_TRUE(WaitForWindow());
    const auto title = platform::LoadBmpFile((folder / "DATA/BASIC/Title.bmp").c_str());
    ASSERT_TRUE(title);
    // Without a window manager the window sits at the top-left corner of the screen.
    ASSERT_TRUE(WaitForScreen("title", *title, 0, 200));
    Key("Up");
    Key("Return");
    EXPECT_EQ(WaitGameExit(10000ms), 0);
    std::ifstream log(folder / "log.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    // "Инициализация приложения завершена" in Windows-1251: start-up went all the way.
    EXPECT_NE(
        text.find(
            "\xC8\xED\xE8\xF6\xE8\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xFF \xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xFF"),
        std::string::npos);
}

namespace {

struct ProgramRun {
    int code = -1;
    std::string out, err;
};

// Runs the game with a shell prefix (environment changes) and its arguments;
// `timeout` ends a program that would never stop on its own.
ProgramRun RunGame(const std::string& prefix, const std::string& args) {
    const fs::path folder = fs::path(VELMORA2_BINARY_DIR) / "scenario-runs" / "program";
    fs::create_directories(folder);
    const std::string out = (folder / "stdout.txt").string(), err = (folder / "stderr.txt").string();
    const int status =
        std::system((prefix + " SDL_AUDIODRIVER=dummy timeout -s KILL 20 '" VELMORA2_GAME_PATH "' " + args +
                     " > '" + out + "' 2> '" + err + "'")
                        .c_str());
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

} // namespace

TEST(GameProgram, HelpAndVersionGoToStandardOutputAndAWrongArgumentGivesTheUsageAndCodeTwo) {
    const ProgramRun help = RunGame("", "--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: velmora2 [--window | --fullscreen] [--log]"), std::string::npos)
        << help.out;
    EXPECT_EQ(help.err, "");
    const ProgramRun version = RunGame("", "--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("velmora2 ", 0), 0u) << version.out;
    const ProgramRun wrong = RunGame("", "--windowed");
    EXPECT_EQ(wrong.code, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("unknown argument --windowed"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("usage: velmora2"), std::string::npos) << wrong.err;
}

TEST(GameProgram, WithoutADisplayItSaysSoAndEndsWithCodeOne) {
    const ProgramRun none = RunGame("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--window");
    EXPECT_EQ(none.code, 1) << none.err;
    EXPECT_NE(none.err.find("no display"), std::string::npos) << none.err;
    // No X server serves that display number.
    const ProgramRun unopened =
        RunGame("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:65000", "--window");
    EXPECT_EQ(unopened.code, 1) << unopened.err;
    EXPECT_NE(unopened.err.find("cannot open the display"), std::string::npos) << unopened.err;
}
