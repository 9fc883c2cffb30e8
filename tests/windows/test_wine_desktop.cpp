// The Windows game for real, under Wine on a private X desktop (Xvfb with
// openbox): the zip's game shows the title, plays with Space held, sounds
// through Wine's ALSA driver into a WAV file, and ends with code 0 from the
// Exit row; the installer installs it silently and the installed game starts;
// its window goes full screen and back, scales when resized and pauses the
// game while minimised.
// Each test has a Wine prefix of its own and ends its wineserver.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pixels/bmp_decoder.h"
#include "tests/scenario/x_desktop.h"
#include "tests/sound_level.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using scenario::Match;

namespace {

const fs::path kWindowsBuild = VELMORA2_WINDOWS_BUILD;
const std::string kPackage = "velmora2-" VELMORA2_VERSION "-windows-x64";
const fs::path kZip = kWindowsBuild / (kPackage + ".zip");
const fs::path kSetup = kWindowsBuild / "velmora2-" VELMORA2_VERSION "-setup.exe";

class WineDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v wine >/dev/null 2>&1 && command -v wineboot >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "Wine is not installed: the Windows game cannot be tried here";
        }
        if (!fs::exists(kZip) || !fs::exists(kSetup)) {
            GTEST_SKIP() << "the Windows build is missing (" << kZip << "): run make windows";
        }
        folder = fs::path(VELMORA2_BINARY_DIR) / "wine-desktop" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        // Wine's sound goes to ALSA's default device: here a WAV file.
        std::ofstream(folder / "home" / ".asoundrc")
            << "pcm.!default { type file slave.pcm \"null\" file \"" << (folder / "audio.wav").string()
            << "\" format \"wav\" }\n";
        ASSERT_TRUE(desktop.Start(folder, screenWidth, screenHeight)) << "Xvfb did not start";
        ASSERT_TRUE(desktop.StartWindowManager()) << "openbox did not start";
        // The desktop's DISPLAY and cookie, a home of the test's own and a fresh prefix.
        environment = desktop.ClientEnvironment();
        environment.insert(environment.end(), {"HOME=" + (folder / "home").string(),
                                               "WINEPREFIX=" + (folder / "prefix").string(), "WINEDEBUG=-all",
                                               "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"});
        // A fresh prefix, and crashes that end the program instead of showing a dialog.
        ASSERT_EQ(Shell("wineboot -i"), 0) << "wineboot could not make a prefix";
        ASSERT_EQ(
            Shell("wine reg add 'HKCU\\Software\\Wine\\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f"), 0);
    }

    void TearDown() override {
        scenario::Stop(game);
        if (!environment.empty()) {
            Shell("wineserver -k");
        }
    }

    // Runs a command with the test's environment, its output into a file.
    int Shell(const std::string& command) {
        std::string line;
        for (const auto& e : environment) {
            line += "'" + e + "' ";
        }
        const int status = std::system(("cd '" + folder.string() + "' && env " + line + command + " >>'" +
                                        (folder / "shell.txt").string() + "' 2>&1 </dev/null")
                                           .c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The game with --log and `more` options.
    void StartGame(const fs::path& exe, const fs::path& cwd, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"wine", exe.string(), "--log"};
        args.insert(args.end(), more.begin(), more.end());
        game = scenario::Spawn(args, cwd.string(), environment, (folder / "game-output.txt").string());
        logFile = exe.parent_path() / "log.txt";
    }

    int WaitGameExit(std::chrono::milliseconds timeout) {
        const int code = scenario::WaitExit(game, timeout);
        if (code != -1) {
            game = -1;
        }
        return code;
    }

    // How many times the log has `line`.
    int LogCount(const std::string& line) {
        std::ifstream in(logFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        int count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++count;
        }
        return count;
    }
    // Frames that have read the keyboard: each writes "Перемещение игрока" to the log.
    int FramesRead() {
        return LogCount("\xCF\xE5\xF0\xE5\xEC\xE5\xF9\xE5\xED\xE8\xE5 \xE8\xE3\xF0\xEE\xEA\xE0");
    }
    // Frames drawn, whether they read the keyboard or not: "начало вывода спрайтов".
    int FramesDrawn() {
        return LogCount("\xED\xE0\xF7\xE0\xEB\xEE \xE2\xFB\xE2\xEE\xE4\xE0 \xF1\xEF\xF0\xE0\xE9\xF2\xEE\xE2");
    }
    // However slow the machine: at most a minute.
    void WaitFrames(int frames) {
        const int until = FramesRead() + frames;
        for (int i = 0; i < 6000 && FramesRead() < until; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    // A short tap is enough: the Windows desktop counts a key that went down
    // and up between two frames. What it did is waited for on the screen.
    void Key(const std::string& key) {
        desktop.X("xdotool keydown " + key);
        std::this_thread::sleep_for(100ms);
        desktop.X("xdotool keyup " + key);
        std::this_thread::sleep_for(300ms); // past the menu's key gate
    }
    // Waits until the menu cursor (40 x 20 at x 20) stands on `row` of the title menu.
    bool WaitForCursorRow(const platform::DecodedBitmap& title, int row) {
        for (int i = 0; i < 240; ++i) {
            if (scenario::CursorRow(Screenshot("cursor"), title) == row) {
                return true;
            }
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }
    scenario::Picture Screenshot(const std::string& name) {
        return desktop.Screenshot((folder / (name + ".png")).string());
    }
    // Wine and a cold prefix may take long on a loaded machine: up to a minute and a half.
    bool WaitForScreen(const std::string& name, const platform::DecodedBitmap& bitmap, int top, int bottom) {
        for (int i = 0; i < 360; ++i) {
            if (Match(Screenshot(name), bitmap, top, bottom) > 0.95) {
                return true;
            }
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }

    int screenWidth = 800;
    int screenHeight = 600;
    scenario::XDesktop desktop;
    fs::path folder;
    fs::path logFile;
    std::vector<std::string> environment;
    pid_t game = -1;
};

// The title is compared with the native build's own picture of it, the
// play field with its sky: the same files the zip carries.
TEST_F(WineDesktop, TheZipsGameShowsTheTitlePlaysSoundsAndEndsFromTheExitRow) {
    ASSERT_EQ(Shell("cmake -E tar xf '" + kZip.string() + "'"), 0) << "the zip does not unpack";
    const fs::path game_folder = folder / kPackage;
    ASSERT_TRUE(fs::exists(game_folder / "velmora2.exe"));
    ASSERT_TRUE(fs::exists(game_folder / "README.txt"));
    const auto title = platform::LoadBmpFile((game_folder / "DATA/BASIC/Title.bmp").c_str());
    const auto background = platform::LoadBmpFile((game_folder / "DATA/LEVEL1/FonGame1.bmp").c_str());
    ASSERT_TRUE(title && background);

    StartGame(game_folder / "velmora2.exe", folder);
    ASSERT_TRUE(WaitForScreen("title", *title, 0, 600)) << "the title screen never showed";
    ASSERT_TRUE(WaitForCursorRow(*title, 0));
    Key("Return"); // new game
    ASSERT_TRUE(WaitForScreen("play", *background, 40, 95)) << "the play field's sky never showed";
    desktop.X("xdotool keydown space");
    WaitFrames(150);
    const auto bombing = Screenshot("bombing");
    desktop.X("xdotool keyup space");
    EXPECT_LT(Match(bombing, *title, 60, 160, 80, 720), 0.5) << "the game's name still shows";

    Key("Escape");
    ASSERT_TRUE(WaitForScreen("title-again", *title, 0, 200));
    Key("Up"); // from new game round to exit
    ASSERT_TRUE(WaitForCursorRow(*title, 3)) << "Up did not reach the exit row";
    Key("Return");
    EXPECT_EQ(WaitGameExit(60000ms), 0) << "the exit row must end the program with code 0";

    std::ifstream wav(folder / "audio.wav", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(wav)), {});
    ASSERT_GT(bytes.size(), 44u + 48000u * 4u) << "Wine wrote less than a second of sound";
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    EXPECT_GT(test_support::RmsOfSamples(samples, 0, samples.size()), 300.0) << "the game is not heard";
}

TEST_F(WineDesktop, TheInstallerInstallsSilentlyAndTheInstalledGameStarts) {
    ASSERT_EQ(Shell("wine '" + kSetup.string() + "' /S"), 0) << "the silent install failed";
    const fs::path users = folder / "prefix" / "drive_c" / "users";
    fs::path installed;
    fs::path menuEntry;
    for (const auto& user : fs::directory_iterator(users)) {
        const fs::path exe = user.path() / "AppData/Local/Programs/Velmora 2/velmora2.exe";
        const fs::path entry =
            user.path() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velmora 2/Velmora 2.lnk";
        if (fs::exists(exe)) {
            installed = exe;
            menuEntry = entry;
        }
    }
    ASSERT_FALSE(installed.empty()) << "velmora2.exe is not under the user's local programs";
    EXPECT_TRUE(fs::exists(menuEntry)) << "no Start-menu entry";
    EXPECT_TRUE(fs::exists(installed.parent_path() / "uninstall.exe"));
    const auto title = platform::LoadBmpFile((installed.parent_path() / "DATA/BASIC/Title.bmp").c_str());
    ASSERT_TRUE(title);

    StartGame(installed, folder);
    ASSERT_TRUE(WaitForScreen("installed-title", *title, 0, 600)) << "the installed game showed no title";
    ASSERT_TRUE(WaitForCursorRow(*title, 0));
    Key("Up");
    ASSERT_TRUE(WaitForCursorRow(*title, 3)) << "Up did not reach the exit row";
    Key("Return");
    EXPECT_EQ(WaitGameExit(60000ms), 0);

    ASSERT_EQ(Shell("wine '" + (installed.parent_path() / "uninstall.exe").string() + "' /S"), 0);
    // The uninstaller copies itself away and removes the folder from there.
    for (int i = 0; i < 300 && fs::exists(installed); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(fs::exists(installed)) << "the uninstaller left the game behind";
    EXPECT_FALSE(fs::exists(menuEntry)) << "the uninstaller left the Start-menu entry";
}

// Closing the window (Alt+F4, which Windows turns into a close) ends the
// game as the other desktops' close does, with code 0.
TEST_F(WineDesktop, ClosingTheWindowEndsTheGame) {
    ASSERT_EQ(Shell("cmake -E tar xf '" + kZip.string() + "'"), 0) << "the zip does not unpack";
    const fs::path game_folder = folder / kPackage;
    const auto title = platform::LoadBmpFile((game_folder / "DATA/BASIC/Title.bmp").c_str());
    ASSERT_TRUE(title);
    StartGame(game_folder / "velmora2.exe", folder);
    ASSERT_TRUE(WaitForScreen("title", *title, 0, 600)) << "the title screen never showed";
    int code = -1;
    for (int i = 0; i < 20 && code == -1; ++i) {
        desktop.X("xdotool key alt+F4");
        code = WaitGameExit(3000ms);
    }
    EXPECT_EQ(code, 0) << "closing the window must end the game with code 0";
}

// A damaged picture is refused as on the other desktops: the same two
// boxes in the same order (read back from the log, which records each box
// after it closed), then the same exit code as the native game's, 1.
TEST_F(WineDesktop, ADamagedPictureShowsTheBoxesOfTheOtherDesktopsAndEndsWithCodeOne) {
    ASSERT_EQ(Shell("cmake -E tar xf '" + kZip.string() + "'"), 0) << "the zip does not unpack";
    const fs::path game_folder = folder / kPackage;
    fs::resize_file(game_folder / "DATA/BASIC/Title.bmp", 100);

    StartGame(game_folder / "velmora2.exe", folder);
    // Each box is a small window of the game's title over the black screen:
    // Enter closes the one that has the focus.
    std::set<std::string> boxes;
    int code = -1;
    for (int i = 0; i < 240 && code == -1; ++i) {
        std::istringstream windows(desktop.XOutput("xdotool search --onlyvisible --name '^Velmora 2$'"));
        bool boxShown = false;
        for (std::string id; windows >> id;) {
            if (desktop.XOutput("xdotool getwindowgeometry " + id).find("800x600") == std::string::npos) {
                boxShown = true;
                if (boxes.empty()) {
                    Screenshot("first-box");
                }
                boxes.insert(id);
            }
        }
        if (boxShown) {
            desktop.X("xdotool key Return");
        }
        code = WaitGameExit(250ms);
    }
    EXPECT_EQ(code, 1) << "a failed start-up ends as on the other desktops";
    EXPECT_EQ(boxes.size(), 2u) << "two boxes, as on the other desktops";
    std::ifstream in(logFile, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    const std::string error = "\xCE\xF8\xE8\xE1\xEA\xE0!!! "; // "Ошибка!!! "
    const auto first = log.find(error + "DDLoadBitmap FAILED");
    const auto second = log.find(error + "CreateSurface FAILED");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

// The zip's game in its 800 x 600 window on a 1024 x 768 screen, a window
// manager's player moving it about: full screen, resized, minimised.
class WineDesktopWindow : public WineDesktop {
  protected:
    WineDesktopWindow() {
        screenWidth = 1024;
        screenHeight = 768;
    }
    void SetUp() override {
        WineDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(Shell("cmake -E tar xf '" + kZip.string() + "'"), 0) << "the zip does not unpack";
        const fs::path game_folder = folder / kPackage;
        title = platform::LoadBmpFile((game_folder / "DATA/BASIC/Title.bmp").c_str());
        ASSERT_TRUE(title);
        StartGame(game_folder / "velmora2.exe", folder, {"--window"});
        window = desktop.WaitForWindow("^Velmora 2$", 90000ms);
        ASSERT_FALSE(window.empty()) << "the game's window never showed";
        ASSERT_TRUE(WaitFor([&] { return scenario::ScaledMatch(WindowShot(), *title, 1.0, 0, 0) > 0.9; }))
            << "the title never showed in the window";
    }

    struct Size {
        int width = 0, height = 0;
        bool operator==(const Size&) const = default;
    };
    Size WindowSize() {
        const std::string text = desktop.XOutput("xdotool getwindowgeometry " + window);
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(R"(Geometry: (\d+)x(\d+))"))) {
            return {};
        }
        return {std::stoi(m[1]), std::stoi(m[2])};
    }
    std::string Describe() {
        const Size size = WindowSize();
        return std::to_string(size.width) + " x " + std::to_string(size.height);
    }
    // The window as it is on the screen, from its own X window.
    scenario::Picture WindowShot() {
        const fs::path path = folder / "window.png";
        if (desktop.X("import -window " + window + " '" + path.string() + "'") != 0) {
            return {};
        }
        scenario::SimRun files;
        files.folder = folder.string();
        try {
            return files.Screenshot("window");
        } catch (const std::exception&) {
            return {};
        }
    }
    // Wine on a loaded machine: up to a minute and a half.
    template <typename Condition> bool WaitFor(Condition condition) {
        return scenario::WaitUntil(condition, 90000ms, 250ms);
    }
    // Held until frames have read it, however slow the machine.
    void AltEnter() {
        desktop.X("xdotool keydown alt keydown Return");
        WaitFrames(2);
        desktop.X("xdotool keyup Return keyup alt");
        WaitFrames(2);
    }

    std::optional<platform::DecodedBitmap> title;
    std::string window;
};

TEST_F(WineDesktopWindow, AltEnterCoversTheScreenWithoutABorderAndBringsTheWindowBack) {
    EXPECT_EQ(WindowSize(), (Size{800, 600}));
    AltEnter();
    ASSERT_TRUE(WaitFor([&] { return WindowSize() == Size{1024, 768}; })) << "the window is " << Describe();
    // No frame around it: the window's own corner is the screen's.
    EXPECT_NE(desktop.XOutput("xdotool getwindowgeometry " + window).find("Position: 0,0"), std::string::npos)
        << desktop.XOutput("xdotool getwindowgeometry " + window);
    // 1024 x 768 is 800 x 600 scaled by 1.28: the title fills the whole screen.
    EXPECT_TRUE(WaitFor([&] { return scenario::ScaledMatch(Screenshot("full"), *title, 1.28, 0, 0) > 0.9; }))
        << "the title is not scaled to the full screen";
    // Enter went to the switch, not to the menu: still the title a good many frames later.
    ASSERT_TRUE(WaitFor([&] { return FramesRead() > 0; }));
    WaitFrames(30);
    EXPECT_GT(scenario::ScaledMatch(Screenshot("full-later"), *title, 1.28, 0, 0), 0.9);

    AltEnter();
    EXPECT_TRUE(WaitFor([&] { return WindowSize() == Size{800, 600}; })) << "the window is " << Describe();
    EXPECT_TRUE(WaitFor([&] { return scenario::ScaledMatch(WindowShot(), *title, 1.0, 0, 0) > 0.9; }))
        << "the title is not back in the window";
}

TEST_F(WineDesktopWindow, AResizedWindowShowsThePictureScaledWithItsAspectKept) {
    desktop.X("xdotool windowsize " + window + " 1000 450");
    ASSERT_TRUE(WaitFor([&] { return WindowSize() == Size{1000, 450}; })) << "the window is " << Describe();
    // 450 / 600 = 0.75: a 600 x 450 picture between black bars of 200.
    ASSERT_TRUE(WaitFor([&] { return scenario::ScaledMatch(WindowShot(), *title, 0.75, 200, 0) > 0.9; }))
        << "the title is not scaled into the middle of the window";
    const auto shot = WindowShot();
    EXPECT_GT(scenario::BlackShare(shot, 0, 196), 0.99);
    EXPECT_GT(scenario::BlackShare(shot, 804, 1000), 0.99);
}

// While minimised no frame is drawn (a frame that runs but cannot read the
// keyboard still draws); restored, frames go on.
TEST_F(WineDesktopWindow, MinimisedTheGamePausesAndRestoredItGoesOn) {
    WaitFrames(30);
    const int before = FramesDrawn();
    ASSERT_GT(before, 0) << "the game's frames are not in its log";
    desktop.X("xdotool windowminimize " + window);
    ASSERT_TRUE(WaitFor([&] {
        return desktop.XOutput("xwininfo -id " + window).find("IsUnMapped") != std::string::npos;
    })) << "the window manager did not minimise the window";
    // Paused: no new frame for three seconds on end, however long Wine takes to see it.
    int last = FramesDrawn();
    auto quietSince = std::chrono::steady_clock::now();
    const bool paused = WaitFor([&] {
        const int now = FramesDrawn();
        if (now != last) {
            last = now;
            quietSince = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quietSince > 3s;
    });
    EXPECT_TRUE(paused) << "frames went on while minimised: " << before << " then " << FramesDrawn();

    const int minimised = FramesDrawn();
    desktop.X("xdotool windowactivate " + window);
    EXPECT_TRUE(WaitFor([&] { return FramesDrawn() >= minimised + 30; }))
        << "the game did not go on after restoring: " << minimised << " then " << FramesDrawn();
    EXPECT_TRUE(WaitFor([&] { return scenario::ScaledMatch(WindowShot(), *title, 1.0, 0, 0) > 0.9; }))
        << "the title is not back in the window";
}

} // namespace
