#pragma once
// Runs the game's own entry point turn by turn on virtual clocks, as a script
// says: on the headless machine, or on another stage (the desktop).
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_desktop.h"
#include "platform/services/clock.h"
#include "tools/sim/script.h"
#include "tools/sim/stage.h"

namespace sim {

class Runner {
  public:
    // On the headless machine.
    explicit Runner(Script script);
    // On another stage, which outlives the runner.
    Runner(Script script, Stage& stage);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs the program to its end; returns its exit code. What the program
    // still holds of the platform after it has ended is reported on stderr.
    int Run();

    // Ends the run as the end of the script does: the window is closed.
    void EndScript();

    // Called at every turn once the clocks have moved, before its messages and
    // frame: how a test acts on the headless desktop (moves the pointer)
    // between frames.
    using TurnHook = std::function<void(platform::headless::HeadlessDesktop&)>;
    void SetTurnHook(TurnHook hook) { turnHook_ = std::move(hook); }

  private:
    void Pump(bool wait);
    bool StartTurn();
    // Carries out commands up to the next one that lets time pass; false when
    // the script has ended.
    bool RunCommandsUntilTurn();
    void Execute(const Command& c);
    void Event(const std::string& text);

    Script script_;
    std::size_t next_ = 0;
    std::int64_t turnsLeft_ = 0;
    std::uint64_t stepMs_ = kDefaultStepMs;
    int escapesBeforeStart_ = 0; // tapped before the window existed
    bool frameGiven_ = true;
    bool ended_ = false;
    std::vector<int> tapsToRelease_;
    std::vector<int> tapsPressed_;
    platform::VirtualClock clock_;
    std::unique_ptr<Stage> ownStage_;
    Stage* stage_ = nullptr;
    platform::headless::HeadlessDesktop* headless_ = nullptr; // the headless stage's desktop
    std::string finalState_; // file the state goes to once the program has quit
    std::FILE* events_ = nullptr;
    TurnHook turnHook_;
};

} // namespace sim
