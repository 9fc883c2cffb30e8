// The game in a window on a desktop with a window manager (openbox on Xvfb):
// switching to full screen and back, resizing, and the mouse pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "platform/pixels/bmp_decoder.h"
#include "tests/scenario/x_desktop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

class WindowManager : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(VELMORA2_BINARY_DIR) / "scenario-runs" /
                 (std::string("window-manager-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        frames = scenario::FrameCounter(folder / "log.txt");
        ASSERT_TRUE(desktop.Start(folder, kScreenWidth, kScreenHeight)) << "Xvfb did not start";
        ASSERT_TRUE(desktop.StartWindowManager()) << "openbox did not start";
        title = platform::LoadBmpFile(VELMORA2_RUN_DIR "/DATA/BASIC/Title.bmp");
        ASSERT_TRUE(title);
        // With --log each frame that reads the keyboard says so in log.txt.
        game = desktop.Spawn({VELMORA2_GAME_PATH, "--window", "--log"}, folder.string(),
                             {"SDL_AUDIODRIVER=dummy"}, (folder / "output.txt").string());
        window = desktop.WaitForWindow("Velmora 2", 60000ms);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(WaitFor([&] { return scenario::ScaledMatch(WindowShot(), *title, 1.0, 0, 0) > 0.9; }))
            << "the title never showed in the window";
    }
    void TearDown() override { scenario::Stop(game); }

    bool GameRunning() { return scenario::Running(game); }
    // Waits until `n` more frames have read the keyboard.
    bool WaitFrames(int n) {
        return frames.WaitFrames(n, [&] { return GameRunning(); });
    }
    template <typename Condition> bool WaitFor(Condition condition) {
        return scenario::WaitUntil(condition, 30000ms, 200ms);
    }
    Size WindowSize() {
        const std::string text = desktop.XOutput("xdotool getwindowgeometry " + window);
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(R"(Geometry: (\d+)x(\d+))"))) {
            return {};
        }
        return {std::stoi(m[1]), std::stoi(m[2])};
    }
    scenario::Picture WindowShot() {
        const std::string path = (folder / "window.png").string();
        if (desktop.X("import -window " + window + " '" + path + "'") != 0) {
            return {};
        }
        return ReadPng(path);
    }
    static scenario::Picture ReadPng(const std::string& path) {
        scenario::SimRun files;
        files.folder = fs::path(path).parent_path().string();
        try {
            return files.Screenshot(fs::path(path).stem().string());
        } catch (const std::exception&) {
            return {};
        }
    }
    // Held until frames have read it, however slow the machine.
    void AltEnter() {
        desktop.X("xdotool keydown alt keydown Return");
        WaitFrames(2);
        desktop.X("xdotool keyup Return keyup alt");
        WaitFrames(2);
    }

    scenario::XDesktop desktop;
    fs::path folder;
    std::optional<platform::DecodedBitmap> title;
    pid_t game = -1;
    std::string window;
    scenario::FrameCounter frames;
};

TEST_F(WindowManager, AltEnterSwitchesToFullScreenAndBackWithoutChoosingAMenuRow) {
    EXPECT_EQ(WindowSize(), (Size{800, 600}));
    AltEnter();
    ASSERT_TRUE(WaitFor([&] {
        return WindowSize() == Size{kScreenWidth, kScreenHeight};
    })) << "still "
        << WindowSize().width << " x " << WindowSize().height;
    // 1024 x 768 is 800 x 600 scaled by 1.28: the picture fills the screen.
    EXPECT_TRUE(WaitFor([&] {
        return scenario::ScaledMatch(desktop.Screenshot((folder / "full.png").string()), *title, 1.28, 0, 0) >
               0.9;
    })) << "the title is not scaled to the full screen";
    // Enter went to the mode switch, not to the menu: still the title after
    // a good many frames have read the keyboard.
    ASSERT_TRUE(WaitFrames(30));
    EXPECT_GT(
        scenario::ScaledMatch(desktop.Screenshot((folder / "full-later.png").string()), *title, 1.28, 0, 0),
        0.9);

    AltEnter();
    EXPECT_TRUE(WaitFor([&] {
        return WindowSize() == Size{800, 600};
    })) << "still "
        << WindowSize().width << " x " << WindowSize().height;
    EXPECT_TRUE(WaitFor([&] { return scenario::ScaledMatch(WindowShot(), *title, 1.0, 0, 0) > 0.9; }));
}

TEST_F(WindowManager, AResizedWindowShowsThePictureScaledWithItsAspectKept) {
    desktop.X("xdotool windowsize " + window + " 1000 450");
    ASSERT_TRUE(WaitFor([&] {
        return WindowSize() == Size{1000, 450};
    })) << "the window is "
        << WindowSize().width << " x " << WindowSize().height;
    // 450 / 600 = 0.75: a 600 x 450 picture with black bars of 200 on each side.
    ASSERT_TRUE(WaitFor([&] { return scenario::ScaledMatch(WindowShot(), *title, 0.75, 200, 0) > 0.9; }))
        << "the title is not scaled into the middle of the window";
    const auto shot = WindowShot();
    EXPECT_GT(scenario::BlackShare(shot, 0, 196), 0.99);
    EXPECT_GT(scenario::BlackShare(shot, 804, 1000), 0.99);
}

TEST_F(WindowManager, ThePointerMayLeaveTheWindow) {
    desktop.X("xdotool mousemove --window " + window + " 400 300");
    // The game has had frames to take the pointer, if it would.
    ASSERT_TRUE(WaitFrames(5));
    desktop.X("xdotool mousemove 1020 764");
    ASSERT_TRUE(WaitFrames(5));
    // An 800 x 600 window on a 1024 x 768 screen: that corner is outside it.
    EXPECT_NE(desktop.XOutput("xdotool getmouselocation").find("x:1020 y:764 "), std::string::npos)
        << desktop.XOutput("xdotool getmouselocation");
}

} // namespace
