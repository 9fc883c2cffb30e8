// velmora2-soak SECONDS SEED: random play of the whole game on the headless
// machine for SECONDS of simulated time, checking the game's state after every
// frame. Each run starts the program afresh (in a child process) and plays
// until it quits or its length is reached; keys are held and let go, the clock
// step changes, the window is minimised and restored, and platform operations
// fail in mid-play. Every run is written down as a velmora2-sim script
// (soak-SEED/run-N.sim), so a failure can be played again as it happened.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_cues.h"
#include "core/city.h"
#include "core/game_state.h"
#include "core/sprites.h"
#include "platform/services/dinput.h"
#include "platform/services/window.h"
#include "platform/support/fault.h"
#include "shell/main_window.h"
#include "tools/sim/runner.h"
#include "tools/sim/script.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kRunMs = 10 * 60 * 1000; // the longest single run

struct KeyName {
    int code;
    const char* name;
};
constexpr KeyName kKeys[] = {{platform::DIK_LEFT, "left"},   {platform::DIK_RIGHT, "right"},
                             {platform::DIK_UP, "up"},       {platform::DIK_DOWN, "down"},
                             {platform::DIK_SPACE, "space"}, {platform::DIK_RETURN, "enter"}};

// Operations the frame loop calls, with the codes a real machine gives.
struct Fault {
    const char* operation;
    const char* code; // empty: the operation's usual failure
};
constexpr Fault kFaults[] = {
    {"Blt", "DDERR_SURFACELOST"},
    {"Blt", ""},
    {"Flip", "DDERR_SURFACELOST"},
    {"Flip", "DDERR_WASSTILLDRAWING"},
    {"Restore", ""},
    {"GetDC", ""},
    {"Keyboard.Poll", ""},
    {"Keyboard.GetDeviceState", "DIERR_INPUTLOST"},
    {"Keyboard.GetDeviceState", ""},
    {"Keyboard.Acquire", ""},
    {"SoundBuffer.Play", ""},
    {"SoundBuffer.Stop", ""},
    {"SoundBuffer.SetCurrentPosition", ""},
    {"Performance.PlaySegment", ""},
    {"StretchBlt", ""},
    {"LoadImageA", ""},
};
constexpr int kSteps[] = {1, 4, 10, 16, 16, 16, 16, 17, 33, 50, 120, 400};

// What must hold after every frame, once the display is up.
std::string CheckState() {
    auto flag = [](std::int32_t v) { return v == 0 || v == 1; };
    if (gameState < STATE_PLAYING || gameState > STATE_OPTIONS) {
        return "gameState " + std::to_string(gameState);
    }
    if (level < 1 || level > 5) {
        return "level " + std::to_string(level);
    }
    if (menuSelection < 0 || menuSelection > 3 || optionsSelection < 0 || optionsSelection > 1) {
        return "menu rows " + std::to_string(menuSelection) + " " + std::to_string(optionsSelection);
    }
    for (std::int32_t f : {levelIntroPending, crashed, levelComplete, bombRequested, bombFalling,
                           planeWrecked, soundOn, musicOn}) {
        if (!flag(f)) {
            return "a flag holds " + std::to_string(f);
        }
    }
    for (int slot = 0; slot < kSpriteCount; ++slot) {
        const Sprite& s = sprites[slot];
        const std::string at = "sprite " + std::to_string(slot) + " ";
        if (s.frameCount < 1 || s.frame < 0 || s.frame >= s.frameCount) {
            return at + "frame " + std::to_string(s.frame) + " of " + std::to_string(s.frameCount);
        }
        if (!flag(s.visible) || !flag(s.finished) || !flag(s.animated) || !flag(s.looping)) {
            return at + "flags";
        }
        if (s.x < -1600 || s.x > 1600 || s.y < -1200 || s.y > 1200) {
            return at + "at " + std::to_string(s.x) + "," + std::to_string(s.y);
        }
    }
    for (int c = 0; c < kCityColumns; ++c) {
        for (int r = 0; r < kCityRows; ++r) {
            if (cityGrid[c][r] < 0 || cityGrid[c][r] > 7) {
                return "city cell " + std::to_string(c) + "," + std::to_string(r) + " holds " +
                       std::to_string(cityGrid[c][r]);
            }
            if (r + 1 < kCityRows && cityGrid[c][r] != 0 && cityGrid[c][r + 1] == 0) {
                return "brick floating at " + std::to_string(c) + "," + std::to_string(r);
            }
        }
    }
    return {};
}

// One run: a random script played turn by turn; the choices are made as it
// goes (so Enter is never pressed on the title's exit row) and written down.
class RandomPlay {
  public:
    RandomPlay(std::uint32_t seed, std::uint64_t lengthMs) : random_(seed), lengthMs_(lengthMs) {}

    // The time plan: steps of random length, as script commands.
    sim::Script Plan() {
        sim::Script script;
        std::uint64_t planned = 0;
        while (planned < lengthMs_) {
            const int step = kSteps[Pick(std::size(kSteps))];
            const auto turns = static_cast<std::int64_t>(1 + Pick(400));
            sim::Command setStep;
            setStep.op = sim::Op::Step;
            setStep.number = step;
            sim::Command frames;
            frames.op = sim::Op::Frames;
            frames.number = turns;
            script.commands.push_back(setStep);
            script.commands.push_back(frames);
            segments_.push_back({step, turns});
            planned += static_cast<std::uint64_t>(step) * static_cast<std::uint64_t>(turns);
        }
        return script;
    }

    // Acts before each turn's messages and frame, after checking what the last frame left.
    void Turn(platform::headless::HeadlessDesktop& desktop) {
        if (failure_.empty() && started_) {
            failure_ = CheckState();
            if (!failure_.empty()) {
                failedTurn_ = turn_;
            }
        }
        started_ = started_ || (sprites[0].fileName != nullptr && mainWindow != nullptr);
        std::vector<std::string> actions;
        if (minimisedTurns_ > 0 && --minimisedTurns_ == 0) {
            platform::SetWindowDesktopState(mainWindow, false, true);
            platform::PostMessageA(mainWindow, platform::WM_ACTIVATE,
                                   platform::MakeWParam(platform::WA_ACTIVE, 0), 0);
            actions.push_back("restore");
        }
        for (int k = 0; k < 6; ++k) {
            if (held_[k] && Pick(held_[k] > 0 && k == 4 ? 40 : 8) == 0) {
                desktop.HoldKey(kKeys[k].code, false);
                held_[k] = 0;
                actions.push_back(std::string("release ") + kKeys[k].name);
            }
        }
        const auto roll = Pick(1000);
        if (roll < 30) {
            int k = static_cast<int>(Pick(6));
            // Enter on the title's exit row would end the run.
            const bool quits =
                kKeys[k].code == platform::DIK_RETURN && gameState == STATE_MENU && menuSelection == 3;
            if (quits || (k == 5 && Pick(3) != 0)) {
                k = 4; // Space instead: it drops bombs during play and does nothing on the menus
            }
            if (!held_[k]) {
                desktop.HoldKey(kKeys[k].code, true);
                held_[k] = 1;
                actions.push_back(std::string("press ") + kKeys[k].name);
            }
        } else if (roll < 32 && gameState != STATE_PLAYING) {
            // Back to play from the menus: Esc, then New game.
            platform::PostMessageA(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
            actions.push_back("tap escape");
        } else if (roll < 33) {
            platform::PostMessageA(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
            actions.push_back("tap escape");
        } else if (roll < 34 && minimisedTurns_ == 0) {
            platform::SetWindowDesktopState(mainWindow, true, false);
            platform::PostMessageA(mainWindow, platform::WM_ACTIVATE,
                                   platform::MakeWParam(platform::WA_INACTIVE, 1), 0);
            minimisedTurns_ = static_cast<int>(1 + Pick(200));
            actions.push_back("minimise");
        } else if (roll < 38) {
            const Fault& f = kFaults[Pick(std::size(kFaults))];
            const int nth = static_cast<int>(1 + Pick(40));
            std::optional<platform::HResult> code;
            platform::HResult named = 0;
            if (f.code[0] != '\0' && platform::ResultFromName(f.code, &named)) {
                code = named;
            }
            platform::InjectFailure(f.operation, nth, code);
            actions.push_back(std::string("fail ") + f.operation + " " + std::to_string(nth) +
                              (f.code[0] ? std::string(" ") + f.code : ""));
        }
        // The menu answers Enter on New game; now and then steer there.
        if (gameState == STATE_MENU && menuSelection == 0 && Pick(20) == 0 && !held_[5]) {
            desktop.HoldKey(platform::DIK_RETURN, true);
            held_[5] = 1;
            actions.push_back("press enter");
        }
        for (auto& a : actions) {
            record_.push_back({turn_, std::move(a)});
        }
        ++turn_;
    }

    // The run as a velmora2-sim script: the plan with the actions at their turns.
    std::string Script() const {
        std::ostringstream out;
        out << "# velmora2-soak run; the state is checked after every frame\n";
        std::uint64_t turn = 0;
        std::size_t next = 0;
        for (const auto& [step, turns] : segments_) {
            out << "step " << step << "\n";
            const std::uint64_t end = turn + static_cast<std::uint64_t>(turns);
            while (turn < end) {
                while (next < record_.size() && record_[next].turn == turn) {
                    out << record_[next++].text << "\n";
                }
                std::uint64_t until = end;
                if (next < record_.size() && record_[next].turn < end) {
                    until = record_[next].turn;
                }
                out << "frames " << (until - turn) << "\n";
                turn = until;
            }
        }
        return out.str();
    }

    const std::string& Failure() const { return failure_; }
    std::uint64_t FailedTurn() const { return failedTurn_; }
    std::uint64_t Turns() const { return turn_; }

  private:
    std::uint64_t Pick(std::uint64_t n) {
        return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random_);
    }

    struct Action {
        std::uint64_t turn;
        std::string text;
    };
    std::mt19937 random_;
    std::uint64_t lengthMs_;
    std::vector<std::pair<int, std::int64_t>> segments_;
    std::vector<Action> record_;
    std::uint64_t turn_ = 0;
    int held_[6] = {};
    int minimisedTurns_ = 0;
    bool started_ = false;
    std::string failure_;
    std::uint64_t failedTurn_ = 0;
};

// The simulated milliseconds of turns 0 to `turns` of the plan.
std::uint64_t PlannedMs(const sim::Script& plan, std::uint64_t turns) {
    std::uint64_t ms = 0;
    std::int64_t step = 16;
    for (const auto& c : plan.commands) {
        if (c.op == sim::Op::Step) {
            step = c.number;
        } else if (c.op == sim::Op::Frames) {
            const auto n = std::min<std::uint64_t>(turns, static_cast<std::uint64_t>(c.number));
            ms += n * static_cast<std::uint64_t>(step);
            turns -= n;
        }
    }
    return ms;
}

// Plays one run in this (child) process; writes its script and what it found.
int PlayOneRun(std::uint32_t seed, std::uint64_t lengthMs, const fs::path& scriptPath,
               const fs::path& reportPath) {
    RandomPlay play(seed, lengthMs);
    sim::Script plan = play.Plan();
    sim::Runner runner(plan);
    runner.SetTurnHook([&](platform::headless::HeadlessDesktop& desktop) { play.Turn(desktop); });
    const int code = runner.Run();
    std::ofstream(scriptPath) << play.Script();
    std::ofstream report(reportPath);
    report << PlannedMs(plan, play.Turns()) << "\n";
    if (!play.Failure().empty()) {
        report << "turn " << play.FailedTurn() << ": " << play.Failure() << "\n";
        return 1;
    }
    if (code != 0) {
        report << "the program ended with code " << code << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: velmora2-soak SECONDS SEED  (in a folder holding DATA/, SOUND/, MUSIC/)\n");
        return 2;
    }
    const std::uint64_t totalMs = std::strtoull(argv[1], nullptr, 10) * 1000;
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const fs::path home = fs::current_path();
    const fs::path folder = home / ("soak-" + std::to_string(seed));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* d : {"DATA", "SOUND", "MUSIC"}) {
        fs::create_directory_symlink(home / d, folder / d);
    }
    fs::current_path(folder);

    std::uint64_t doneMs = 0;
    int runs = 0;
    int failures = 0;
    while (doneMs < totalMs) {
        const std::uint32_t runSeed = seed * 7919u + static_cast<std::uint32_t>(runs);
        const fs::path script = folder / ("run-" + std::to_string(runs) + ".sim");
        const fs::path report = folder / ("run-" + std::to_string(runs) + ".txt");
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            std::_Exit(PlayOneRun(runSeed, std::min(kRunMs, totalMs - doneMs), script, report));
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(report);
        std::uint64_t ms = 0;
        in >> ms;
        std::string rest((std::istreambuf_iterator<char>(in)), {});
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failures;
            std::fprintf(stderr, "velmora2-soak: run %d (%s) failed%s%s\n", runs, script.c_str(),
                         WIFSIGNALED(status) ? " with a signal" : "", rest.c_str());
        }
        doneMs += std::max<std::uint64_t>(ms, 1000);
        ++runs;
    }
    std::printf("velmora2-soak: %d runs, %.2f simulated hours, %d failed\n", runs, doneMs / 3600000.0,
                failures);
    return failures == 0 ? 0 : 1;
}
