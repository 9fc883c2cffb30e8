// Golden runs: every script in golden/ played to its end, its state compared
// with the stored one beside it, so adding a run is adding its .sim file.
// VELMORA2_UPDATE_GOLDEN=1 rewrites the stored files; look at what changed
// before accepting it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scenario/sim_run.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGolden = fs::path(VELMORA2_SOURCE_DIR) / "tests/scenario/golden";

struct GoldenScript {
    std::string name; // the script's file name without .sim
};

void PrintTo(const GoldenScript& script, std::ostream* os) {
    *os << "golden/" << script.name << ".sim";
}

std::vector<GoldenScript> GoldenScripts() {
    std::vector<GoldenScript> scripts;
    for (const auto& entry : fs::directory_iterator(kGolden)) {
        if (entry.path().extension() == ".sim") {
            scripts.push_back({entry.path().stem().string()});
        }
    }
    std::ranges::sort(scripts, {}, &GoldenScript::name);
    return scripts;
}

class GoldenRun : public ::testing::TestWithParam<GoldenScript> {};

} // namespace

TEST_P(GoldenRun, EndsInTheStoredState) {
    const std::string& name = GetParam().name;
    const auto run = scenario::RunSim("golden-" + name, scenario::ReadFile(kGolden / (name + ".sim")));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string state = scenario::ReadFile(fs::path(run.folder) / (name + ".json"));
    ASSERT_FALSE(state.empty());
    if (std::getenv("VELMORA2_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(kGolden / (name + ".json"), std::ios::binary) << state;
        GTEST_SKIP() << "rewrote " << name << ".json";
    }
    EXPECT_EQ(state, scenario::ReadFile(kGolden / (name + ".json")))
        << "the run of " << name << ".sim changed";
}

// Test names take letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Scripts, GoldenRun, ::testing::ValuesIn(GoldenScripts()),
                         [](const ::testing::TestParamInfo<GoldenScript>& info) {
                             std::string name = info.param.name;
                             std::ranges::replace_if(
                                 name, [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
                             return name;
                         });
