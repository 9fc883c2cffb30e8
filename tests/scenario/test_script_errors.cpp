/*
 * Feeds the runner scripts it must refuse and checks that it exits with code 2, names the faulty
 * line and leaves no events behind. A table supplies the scripts, and one parameterized test runs
 * them through RunSim, with the row's name keeping their runs apart. A separate test covers the
 * two neighbouring cases: an empty script, which succeeds, and a path that does not exist, which
 * fails.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <ostream>

#include "tests/scenario/sim_run.h"

using scenario::RunSim;

namespace {

struct BadLine {
    const char* name;
    const char* script;
    int line;
    const char* text;
};

// The line the runner must reject, as ctest lists the case.
void PrintTo(const BadLine& bad, std::ostream* os) {
    *os << "line " << bad.line << ": " << bad.text;
}

class ScriptErrors : public ::testing::TestWithParam<BadLine> {};

} // namespace

TEST_P(ScriptErrors, StopTheRunnerBeforeAnythingRuns) {
    const BadLine& bad = GetParam();
    std::string name = "bad-";
    name += bad.name;
    const auto run = RunSim(name, bad.script);
    EXPECT_EQ(run.exitCode, 2);
    std::string where = ":";
    where += std::to_string(bad.line);
    where += ": ";
    where += bad.text;
    EXPECT_NE(run.errors.find(where), std::string::npos) << run.errors;
    EXPECT_TRUE(run.events.empty()) << "nothing may run";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    ::testing::Values(BadLine{"verb", "frames 2\njump 3\n", 2, "jump 3"},
                      BadLine{"key", "# keys\npress shift\n", 2, "press shift"},
                      BadLine{"number", "frames ten\n", 1, "frames ten"},
                      BadLine{"negative", "wait -5\n", 1, "wait -5"},
                      BadLine{"operation", "fail Explode 1\n", 1, "fail Explode 1"},
                      BadLine{"code", "fail Blt 1 SOMETHING\n", 1, "fail Blt 1 SOMETHING"},
                      BadLine{"count", "fail Blt zero\n", 1, "fail Blt zero"},
                      BadLine{"path", "frames 1\nscreenshot ../escape\n", 2, "screenshot ../escape"},
                      BadLine{"extra", "minimise now\n", 1, "minimise now"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptFile, AMissingScriptIsAnError) {
    const auto run = RunSim("missing-script", "");
    const auto again = RunSim("missing-script-2", "");
    // An empty script is fine: the program starts and closes at once.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(again.exitCode, 0);
    // Calls the program directly, since RunSim takes a script's text and not a path. The quotes
    // keep a path with spaces in one piece.
    const int status = std::system("'" VELMORA2_SIM_PATH_FOR_TESTS "' /nonexistent/script.txt 2>/dev/null");
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
