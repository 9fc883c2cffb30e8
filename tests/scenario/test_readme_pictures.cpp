// The README's pictures are what docs/screenshots.sim makes today (make
// screenshots makes them again), they show what their captions say, and the
// metainfo shows the same pictures with the same captions.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario/sim_run.h"

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::RunSim;
using scenario::SimRun;

namespace {

const fs::path kSource = VELMORA2_SOURCE_DIR;

// The names of the script's screenshots, in order; each gets a state file of the same name.
std::vector<std::string> Shots(const std::string& script, std::string* withStates) {
    // Text is appended to *withStates, so the caller passes an empty string.
    std::vector<std::string> names;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        *withStates += line + "\n";
        if (line.rfind("screenshot ", 0) == 0) {
            // 11 is the length of "screenshot ", so "screenshot play" yields "play". The state
            // line follows at once, so that picture and state show the same moment.
            names.push_back(line.substr(11));
            *withStates += "state " + names.back() + "\n";
        }
    }
    return names;
}

// "![caption](docs/NAME.png)" in the README, by NAME.
std::vector<std::pair<std::string, std::string>> ReadmePictures() {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string readme = ReadFile(kSource / "README.md");
    // Names are lower-case letters only; a picture with a digit or hyphen in its name would be
    // passed over without a word.
    const std::regex picture(R"(!\[([^\]]*)\]\(docs/([a-z]+)\.png\))");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), picture); it != std::sregex_iterator();
         ++it) {
        // The groups are swapped here: the name is the second group in the Markdown, but comes
        // first in the pair.
        found.emplace_back((*it)[2], (*it)[1]);
    }
    return found;
}

TEST(ReadmePictures, AreWhatTheScreenshotScriptMakes) {
    std::string script;
    const auto names = Shots(ReadFile(kSource / "docs/screenshots.sim"), &script);
    ASSERT_FALSE(names.empty());
    const SimRun run = RunSim("readme-pictures", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // This run never took place. Only its folder is set, so that Screenshot reads the kept
    // pictures just as it reads the new ones.
    SimRun committed;
    committed.folder = (kSource / "docs").string();
    for (const std::string& name : names) {
        const auto made = run.Screenshot(name);
        const auto kept = committed.Screenshot(name);
        // Sizes are asserted before the loop, which indexes both pictures by the length of the new
        // one.
        ASSERT_EQ(kept.width, made.width) << name;
        ASSERT_EQ(kept.height, made.height) << name;
        int differ = 0;
        for (std::size_t i = 0; i + 2 < made.rgb.size(); i += 3) {
            // Counts pixels, not bytes: one that differs in all three colours adds 1.
            differ += made.rgb[i] != kept.rgb[i] || made.rgb[i + 1] != kept.rgb[i + 1] ||
                      made.rgb[i + 2] != kept.rgb[i + 2];
        }
        EXPECT_EQ(differ, 0) << "docs/" << name
                             << ".png differs from what the script makes: make screenshots";
    }
    // These states exist only while the script has screenshots named "play" and "crash", for Shots
    // adds them.
    EXPECT_EQ(run.State("play")["crashed"], 0);
    EXPECT_EQ(run.State("play")["level"], 2) << "late in level 2";
    EXPECT_EQ(run.State("crash")["crashed"], 1) << "the plane flew into a tower";
}

TEST(ReadmePictures, AreTheMetainfosWithTheSameCaptions) {
    const auto pictures = ReadmePictures();
    // Two empty lists would compare equal below.
    ASSERT_FALSE(pictures.empty());
    const std::string metainfo = ReadFile(kSource / "dist/org.velmora2.Velmora2.metainfo.xml.in");
    std::vector<std::pair<std::string, std::string>> listed;
    // Only white space may stand between a caption and its image, otherwise the pair is not found.
    const std::regex shot(R"(<caption>([^<]*)</caption>\s*<image>[^<]*/screenshots/([a-z]+)\.png</image>)");
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), shot); it != std::sregex_iterator();
         ++it) {
        listed.emplace_back((*it)[2], (*it)[1]);
    }
    // Compares number, order, names and captions at once, so both files must list the pictures in
    // the same order.
    EXPECT_EQ(listed, pictures);
    std::string script;
    const auto names = Shots(ReadFile(kSource / "docs/screenshots.sim"), &script);
    for (const auto& [name, caption] : pictures) {
        // One way only: the script may make pictures that the README does not show.
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << name << " is not made by the script";
    }
}

} // namespace
