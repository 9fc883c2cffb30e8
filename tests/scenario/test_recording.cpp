// A recorded session replayed by velmora2-sim ends in the state the session
// ended in. The session runs the whole program on the headless desktop in a
// child process, on a measured clock that a test moves: frames 7 and 33 ms
// apart with sub-millisecond jitter, a calendar whose seconds turn at another
// moment than the recording's start, keys, Esc, a lost focus, a minimised
// window.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/clock.h"
#include "platform/services/dinput.h"
#include "platform/headless/headless_desktop.h"
#include "tools/sim/session_recorder.h"
#include "platform/services/window.h"
#include "shell/main_window.h"
#include "shell/win_main.h"
#include "tests/scenario/sim_run.h"
#include "tools/sim/headless_stage.h"
#include "tools/sim/state_json.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Action {
    std::uint64_t atMs; // measured time since the recording started
    std::function<void(platform::headless::HeadlessDesktop&)> act;
};

void Hold(std::vector<Action>& actions, std::uint64_t from, std::uint64_t to, int key) {
    actions.push_back({from, [key](auto& d) { d.HoldKey(key, true); }});
    actions.push_back({to, [key](auto& d) { d.HoldKey(key, false); }});
}
void Post(std::vector<Action>& actions, std::uint64_t at, std::uint32_t message, std::uint64_t wParam,
          bool minimised, bool foreground) {
    actions.push_back({at, [=](auto&) {
                           platform::SetWindowDesktopState(mainWindow, minimised, foreground);
                           platform::PostMessageA(mainWindow, message, wParam, 0);
                       }});
}
void Escape(std::vector<Action>& actions, std::uint64_t at) {
    actions.push_back({at, [](auto&) {
                           platform::PostMessageA(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
                       }});
}

// A new game bombed until the plane has come down to the city (a crash or a
// landing) with the focus lost for a while, Esc with its auto-repeat, the
// options screen with both options switched off, a minimised window, Esc, a
// second game, and the window closed.
std::vector<Action> PlayedSession() {
    using platform::MakeWParam;
    std::vector<Action> a;
    Hold(a, 300, 400, platform::DIK_RETURN);
    Hold(a, 1000, 58000, platform::DIK_SPACE);
    Post(a, 20000, platform::WM_ACTIVATE, MakeWParam(platform::WA_INACTIVE, 0), false, false);
    Post(a, 21500, platform::WM_ACTIVATE, MakeWParam(platform::WA_ACTIVE, 0), false, true);
    Escape(a, 60000);
    Escape(a, 60030);
    Hold(a, 61000, 61100, platform::DIK_DOWN);
    Hold(a, 61500, 61600, platform::DIK_RETURN);
    Hold(a, 62500, 62600, platform::DIK_RETURN);
    Hold(a, 63000, 63100, platform::DIK_DOWN);
    Hold(a, 63500, 63600, platform::DIK_RETURN);
    Post(a, 64000, platform::WM_ACTIVATE, MakeWParam(platform::WA_INACTIVE, 1), true, false);
    Post(a, 67000, platform::WM_ACTIVATE, MakeWParam(platform::WA_ACTIVE, 0), false, true);
    Escape(a, 68000);
    // A second game, with a city of its own, left with Esc.
    Hold(a, 68500, 68600, platform::DIK_UP);
    Hold(a, 69000, 69100, platform::DIK_RETURN);
    Hold(a, 70000, 71000, platform::DIK_SPACE);
    Escape(a, 72000);
    a.push_back({73000, [](auto&) { platform::PostMessageA(mainWindow, platform::WM_CLOSE, 0, 0); }});
    std::stable_sort(a.begin(), a.end(), [](const Action& x, const Action& y) { return x.atMs < y.atMs; });
    return a;
}

// Runs the program in the current folder, recorded into `recording`, and
// writes its end state beside it. Returns the exit code for _exit.
int RecordSession(const std::string& recording, std::vector<Action> actions) {
    platform::VirtualClock measured;
    measured.SetFrequency(3'579'545); // not a whole number of counts per millisecond
    measured.SetCounterStart(987'654'321'987);
    measured.SetCalendar(1'766'000'000);
    // The calendar's second turns 200 ms after the recording starts, before
    // the first city.
    measured.AdvanceMicroseconds(1'800'000);

    sim::HeadlessStage stage({});
    platform::headless::HeadlessDesktop& desktop = stage.Desktop();
    std::string error;
    auto recorder = sim::SessionRecorder::Create(recording, measured, &error);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    platform::SetClockSource(&measured);
    recorder->Start();
    const std::uint64_t startUs = measured.ElapsedMicroseconds();
    std::size_t next = 0;
    std::uint64_t turn = 0;
    desktop.SetPump([&](bool wait) {
        do {
            // Frames 7 and 33 ms apart, give or take some microseconds, and
            // for a while in play a fraction of a millisecond apart.
            const std::uint64_t sinceStartMs = (measured.ElapsedMicroseconds() - startUs) / 1000;
            const bool burst = sinceStartMs >= 30'000 && sinceStartMs < 30'050;
            measured.AdvanceMicroseconds(burst ? 300 : (turn % 2 == 0 ? 7'000 : 33'000) + (turn * 379) % 900);
            ++turn;
            const std::uint64_t nowMs = (measured.ElapsedMicroseconds() - startUs) / 1000;
            while (next < actions.size() && actions[next].atMs <= nowMs) {
                actions[next++].act(desktop);
            }
        } while (wait && platform::QueuedMessageCount() == 0);
    });
    const int code = WinMain(platform::GetModuleHandleA(nullptr), nullptr, "", platform::SW_SHOWDEFAULT);
    recorder->Finish();
    sim::WriteStateJson(recording + ".json");
    platform::SetClockSource(nullptr);
    return code;
}

// Runs `body` in a child process in `folder`; returns the child's pid.
pid_t InChild(const fs::path& folder, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        _exit(body());
    }
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Count(const std::string& text, const std::string& line) {
    int n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        n += at == 0 || text[at - 1] == '\n';
    }
    return n;
}

} // namespace

TEST(Recording, ASessionAtAnUnevenFrameRateReplaysToTheSameEndState) {
    const fs::path folder = scenario::FreshRunFolder("recording-session");
    const pid_t child = InChild(folder, [] { return RecordSession("session.v2rec", PlayedSession()); });
    ASSERT_EQ(ExitCode(child), 0);
    const std::string script = scenario::ReadFile(folder / "session.v2rec");
    const std::string recorded = scenario::ReadFile(folder / "session.v2rec.json");
    ASSERT_FALSE(recorded.empty()) << "the game wrote no end state";
    EXPECT_EQ(script.rfind("final end\n", 0), 0u) << "a recording starts with final end";
    EXPECT_GE(Count(script, "calendar "), 2) << "the calendar's seconds turn at other frames: no correction";
    EXPECT_GE(Count(script, "tap escape"), 3);
    EXPECT_EQ(Count(script, "minimise"), 1);
    EXPECT_EQ(Count(script, "restore"), 1);
    EXPECT_GE(Count(script, "fail Poll"), 1) << "frames without the focus read no keys";
    EXPECT_GE(Count(script, "step 0"), 1) << "frames within one millisecond read the same clock";

    const auto replay = scenario::RunSim("recording-session-replay", script);
    ASSERT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(scenario::ReadFile(fs::path(replay.folder) / "end.json"), recorded);

    const auto end = replay.State("end");
    EXPECT_EQ(end["gameState"], 2);
    EXPECT_EQ(end["musicOn"], 0);
    EXPECT_EQ(end["soundOn"], 0);
    EXPECT_GT(end.Bricks(), 0) << "the second game's city";
    // The plane came down to the city: it crashed there, or it landed and the
    // next level's attempt started its song before Esc brought the title's back.
    const auto songs = replay.EventsStartingWith("song");
    const bool nextAttempt = songs.size() >= 3 && songs[1] != "song 0" && songs[2] != "song 0";
    EXPECT_TRUE(!replay.EventsStartingWith("sound 5").empty() || nextAttempt || end["levelComplete"] == 1 ||
                end["level"] > 1)
        << "neither a crash nor a landing";
}

TEST(Recording, AKilledGameLeavesARunnableScript) {
    const fs::path folder = scenario::FreshRunFolder("recording-killed");
    std::vector<Action> endless;
    Hold(endless, 300, 400, platform::DIK_RETURN);
    Hold(endless, 1000, 2000, platform::DIK_SPACE);
    std::stable_sort(endless.begin(), endless.end(),
                     [](const Action& x, const Action& y) { return x.atMs < y.atMs; });
    const pid_t child = InChild(folder, [&] { return RecordSession("killed.v2rec", endless); });
    // Kill it in the middle of play, some hundred frames in.
    for (int i = 0; i < 1000 && Count(scenario::ReadFile(folder / "killed.v2rec"), "press space") == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(150ms);
    kill(child, SIGKILL);
    ASSERT_EQ(ExitCode(child), 128 + SIGKILL);
    ASSERT_FALSE(fs::exists(folder / "killed.v2rec.json"));

    const std::string script = scenario::ReadFile(folder / "killed.v2rec");
    const auto replay = scenario::RunSim("recording-killed-replay", script);
    ASSERT_EQ(replay.exitCode, 0) << replay.errors << "\n"
                                  << script.substr(script.size() > 300 ? script.size() - 300 : 0);
    const auto end = replay.State("end");
    EXPECT_EQ(end["gameState"], 1) << "the replay reaches the play the game was killed in";
}
