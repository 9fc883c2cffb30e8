// Golden runs: a script played to its end, its state compared with the stored
// one. VELMORA2_UPDATE_GOLDEN=1 rewrites the stored files; look at what changed
// before accepting it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/scenario/sim_run.h"

namespace fs = std::filesystem;

class GoldenRun : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenRun, EndsInTheStoredState) {
    const std::string name = GetParam();
    const fs::path golden = fs::path(VELMORA2_SOURCE_DIR) / "tests/scenario/golden";
    const auto run = scenario::RunSim("golden-" + name, scenario::ReadFile(golden / (name + ".sim")));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string state = scenario::ReadFile(fs::path(run.folder) / (name + ".json"));
    ASSERT_FALSE(state.empty());
    if (std::getenv("VELMORA2_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden / (name + ".json"), std::ios::binary) << state;
        GTEST_SKIP() << "rewrote " << name << ".json";
    }
    EXPECT_EQ(state, scenario::ReadFile(golden / (name + ".json")))
        << "the run of " << name << ".sim changed";
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenRun, ::testing::Values("bombing", "recorded"));
