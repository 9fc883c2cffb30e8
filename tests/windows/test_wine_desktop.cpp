// The Windows game for real, under Wine on a private X desktop (Xvfb with
// openbox): the zip's game shows the title, plays with Space held, sounds
// through Wine's ALSA driver into a WAV file, and ends with code 0 from the
// Exit row; the installer installs it silently and the installed game starts.
// Each test has a Wine prefix of its own and ends its wineserver.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
        ASSERT_TRUE(desktop.Start(folder, 800, 600)) << "Xvfb did not start";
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

    void StartGame(const fs::path& exe, const fs::path& cwd) {
        game = scenario::Spawn({"wine", exe.string(), "--log"}, cwd.string(), environment,
                               (folder / "game-output.txt").string());
        logFile = exe.parent_path() / "log.txt";
    }

    int WaitGameExit(std::chrono::milliseconds timeout) {
        const int code = scenario::WaitExit(game, timeout);
        if (code != -1) {
            game = -1;
        }
        return code;
    }

    // Frames that have read the keyboard: each writes "Перемещение игрока" to the log.
    int FramesRead() {
        static const std::string kUpdateLine =
            "\xCF\xE5\xF0\xE5\xEC\xE5\xF9\xE5\xED\xE8\xE5 \xE8\xE3\xF0\xEE\xEA\xE0";
        std::ifstream in(logFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        int frames = 0;
        for (auto at = text.find(kUpdateLine); at != std::string::npos; at = text.find(kUpdateLine, at + 1)) {
            ++frames;
        }
        return frames;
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
        // The cursor's row is the one that differs most from the bare title picture.
        for (int i = 0; i < 240; ++i) {
            const auto shot = Screenshot("cursor");
            int found = 0;
            double lowest = 2.0;
            for (int r = 0; r < 4; ++r) {
                const int top = 233 + 47 * r;
                const double match = Match(shot, title, top, top + 20, 20, 60);
                if (match < lowest) {
                    lowest = match;
                    found = r;
                }
            }
            if (found == row) {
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

} // namespace
