// The desktop's pointer over the game: a player must never see an arrow over
// the play field, and the mouse is back to the desktop once the game has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless_desktop.h"
#include "tests/scenario/sim_run.h"
#include "tools/sim/runner.h"
#include "tools/sim/script.h"

namespace fs = std::filesystem;

namespace {

// Runs `script` in a folder of its own, moving the pointer over the screen at
// every turn, and tells what the desktop showed at each.
struct PointerRun {
    std::vector<bool> shown;    // the pointer visible, turn by turn
    std::vector<bool> captured; // the mouse held by the game, turn by turn
    bool capturedAtEnd = true;
    int exitCode = -1;
};

PointerRun RunMovingThePointer(const std::string& name, const std::string& source) {
    const fs::path home = fs::current_path();
    const fs::path folder = scenario::FreshRunFolder(name);
    fs::current_path(folder);
    PointerRun run;
    sim::ScriptError error;
    auto script = sim::ParseScript(source, &error);
    EXPECT_TRUE(script.has_value()) << error.reason;
    if (script) {
        sim::Runner runner(std::move(*script));
        const platform::headless::HeadlessDesktop* desktop = nullptr;
        runner.SetTurnHook([&](platform::headless::HeadlessDesktop& d) {
            desktop = &d;
            d.MovePointer();
            run.shown.push_back(d.CursorIsVisible());
            run.captured.push_back(d.MouseIsCaptured());
        });
        run.exitCode = runner.Run();
        run.capturedAtEnd = desktop == nullptr || desktop->MouseIsCaptured();
    }
    fs::current_path(home);
    return run;
}

} // namespace

TEST(Pointer, IsHiddenOverTheTitleAndThePlayFieldAndFreeOnceTheGameEnds) {
    const auto run = RunMovingThePointer("pointer", "frames 3\ntap enter\nframes 30\ntap escape\nframes 5\n");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_GT(run.shown.size(), 30u);
    for (std::size_t turn = 0; turn < run.shown.size(); ++turn) {
        EXPECT_FALSE(run.shown[turn]) << "an arrow over the game at turn " << turn;
        EXPECT_TRUE(run.captured[turn]) << "the full-screen game holds the mouse at turn " << turn;
    }
    EXPECT_FALSE(run.capturedAtEnd) << "the mouse is given back to the desktop";
}
