// Golden runs: every script in golden/ played to its end, its state and its
// last picture compared with the stored ones beside it (NAME.json, NAME.png),
// so adding a run is adding its .sim file. VELMORA2_UPDATE_GOLDEN=1 rewrites
// the stored files; look at what changed before accepting it.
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

// The script with its last picture written as NAME.png: the one on the screen
// when the script ends, or, when the game ends itself in the script's last
// turn (the exit row), the one before that turn.
std::string WithLastPicture(const std::string& script, const std::string& name) {
    const std::string shot = "screenshot " + name + "\n";
    std::size_t lastTurn = std::string::npos;
    for (std::size_t at = 0; at < script.size(); at = script.find('\n', at) + 1) {
        const auto verb = script.find_first_not_of(" \t", at);
        if (verb != std::string::npos &&
            (script.compare(verb, 7, "frames ") == 0 || script.compare(verb, 5, "wait ") == 0)) {
            lastTurn = at;
        }
        if (script.find('\n', at) == std::string::npos) {
            break;
        }
    }
    std::string text = script;
    if (lastTurn != std::string::npos) {
        text.insert(lastTurn, shot);
    }
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text + shot;
}

// Where two pictures differ: how many pixels, and the box around them.
std::string Differences(const scenario::Picture& got, const scenario::Picture& want) {
    if (got.width != want.width || got.height != want.height) {
        return "the picture is " + std::to_string(got.width) + " x " + std::to_string(got.height) +
               ", the stored one " + std::to_string(want.width) + " x " + std::to_string(want.height);
    }
    int count = 0, left = got.width, right = -1, top = got.height, bottom = -1;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            if (got.Pixel(x, y) != want.Pixel(x, y)) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (count == 0) {
        return "";
    }
    return std::to_string(count) + " pixels differ, within x " + std::to_string(left) + ".." +
           std::to_string(right) + ", y " + std::to_string(top) + ".." + std::to_string(bottom);
}

} // namespace

TEST_P(GoldenRun, EndsInTheStoredState) {
    const std::string& name = GetParam().name;
    const auto run = scenario::RunSim("golden-" + name,
                                      WithLastPicture(scenario::ReadFile(kGolden / (name + ".sim")), name));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const fs::path folder = run.folder;
    const std::string state = scenario::ReadFile(folder / (name + ".json"));
    ASSERT_FALSE(state.empty());
    ASSERT_TRUE(fs::exists(folder / (name + ".png")));
    if (std::getenv("VELMORA2_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(kGolden / (name + ".json"), std::ios::binary) << state;
        fs::copy_file(folder / (name + ".png"), kGolden / (name + ".png"),
                      fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << name << ".json and " << name << ".png";
    }
    EXPECT_EQ(state, scenario::ReadFile(kGolden / (name + ".json")))
        << "the run of " << name << ".sim changed";
    ASSERT_TRUE(fs::exists(kGolden / (name + ".png"))) << "no stored picture " << name << ".png";
    scenario::SimRun stored;
    stored.folder = kGolden.string();
    EXPECT_EQ(Differences(run.Screenshot(name), stored.Screenshot(name)), "")
        << "the last picture of " << name << ".sim changed; it is in " << (folder / (name + ".png"));
}

// Test names take letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Scripts, GoldenRun, ::testing::ValuesIn(GoldenScripts()),
                         [](const ::testing::TestParamInfo<GoldenScript>& info) {
                             std::string name = info.param.name;
                             std::ranges::replace_if(
                                 name, [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
                             return name;
                         });
