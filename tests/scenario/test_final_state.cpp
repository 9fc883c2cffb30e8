// `final NAME`: the state as the run leaves it, whether the script ends first
// or the program quits first.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scenario/sim_run.h"

namespace fs = std::filesystem;
using scenario::RunSim;

TEST(FinalState, IsTheStateAtTheEndOfTheScript) {
    const auto run = RunSim("final-script-end", "final end\nframes 2\ntap enter\nframes 40\nstate last\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string end = scenario::ReadFile(fs::path(run.folder) / "end.json");
    ASSERT_FALSE(end.empty()) << "no end.json";
    EXPECT_EQ(end, scenario::ReadFile(fs::path(run.folder) / "last.json"));
    EXPECT_EQ(run.State("end")["gameState"], 1);
}

TEST(FinalState, HoldsWhatTheLastCommandsDelivered) {
    // Esc after the last frame still reaches the game before the window closes.
    const auto run = RunSim("final-last-escape", "final end\nframes 2\ntap enter\nframes 40\ntap escape\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.State("end")["gameState"], 2);
}

TEST(FinalState, IsWrittenWhenTheProgramQuitsFirst) {
    // Up on the first row selects exit; Enter there closes the program long
    // before the script's last frames.
    const auto run = RunSim("final-program-quits",
                            "final end\nframes 2\ntap up\nframes 20\ntap enter\nframes 1000\nstate late\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.HasEvent("exit 0"));
    EXPECT_EQ(run.State("end")["menuSelection"], 3);
    EXPECT_FALSE(fs::exists(fs::path(run.folder) / "late.json"))
        << "the script went on after the program quit";
}
