/*
 * Checks the log by its exact bytes: a test drives Update with a frame delta in milliseconds, then
 * compares the whole of log.txt with the Windows-1251 text it expects. The fixture moves the
 * process into a scratch folder, because the log is found by its relative name in the working
 * directory. Tests that call StartPlaying reset the log afterwards, so that only their own updates
 * are compared.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/services/log_location.h"
#include "platform/support/text.h"
#include "shell/log.h"
#include "tests/core/core_test.h"

using namespace platform::literals;

namespace {

// Runs in a folder of its own, with the log switched on.
class LogTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        home = std::filesystem::current_path();
        // Process id and test name keep parallel runs apart; remove_all clears what an earlier
        // process with the same id left.
        folder = std::filesystem::temp_directory_path() /
                 ("velmora2-core-log-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        // Comes after the change of folder, or the log would be reset in the folder the tests were
        // started from.
        ASSERT_EQ(ResetLog(), 1);
    }
    void TearDown() override {
        logEnabled = 0;
        // Leave the folder before it is removed: otherwise the next SetUp would ask for a working
        // directory that no longer exists.
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
        CoreTest::TearDown();
    }
    // Binary mode keeps CR LF visible. A missing file reads as "", just like an empty one.
    static std::string LogText() {
        std::ifstream file("log.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path home;
    std::filesystem::path folder;
};

TEST_F(LogTest, EveryUpdateLogsTheFrameDeltaInWindows1251WithCrLf) {
    Update(16);
    const std::string expected = "\xC2\xF0\xE5\xEC\xFF \xEC/\xF3 \xEA\xE0\xE4\xF0\xE0\xEC\xE8=16\r\n";
    EXPECT_EQ(LogText(), expected);
    // Ties the _cp1251 literal to the bytes spelled out above, so the other tests can rely on the
    // literal.
    EXPECT_EQ(std::string("Время м/у кадрами="_cp1251) + "16\r\n", expected);
}

TEST_F(LogTest, ALongGapIsLoggedAsMeasuredThoughItPlaysAsTheLongestUpdate) {
    StartPlaying();
    ResetLog();
    Update(10'000);
    EXPECT_EQ(LogText(), std::string("Время м/у кадрами="_cp1251) + "10000\r\n");
}

TEST_F(LogTest, TheEndOfAGroundBlastWritesThreeLinesAndTheOthersNone) {
    StartPlaying();
    ResetLog();
    for (const std::int32_t slot : {SLOT_BLAST_A, SLOT_BLAST_D, SLOT_BRICK_BREAK}) {
        sprites[slot].visible = 1;
        sprites[slot].finished = 1;
        // The expected text holds one "23" and no "14", so just one of the three endings is
        // logged, while all three sprites must be hidden.
        sprites[slot].frame = slot == SLOT_BRICK_BREAK ? 14 : 23;
    }
    Update(0);
    const std::string expected = std::string("Время м/у кадрами="_cp1251) + "0\r\n" +
                                 "#### Видимый взрыв №№№"_cp1251 + "\r\n" + "Конец анимации"_cp1251 + "\r\n" +
                                 "Текущий кадр "_cp1251 + "23\r\n";
    EXPECT_EQ(LogText(), expected);
    for (const std::int32_t slot : {SLOT_BLAST_A, SLOT_BLAST_D, SLOT_BRICK_BREAK}) {
        EXPECT_EQ(sprites[slot].visible, 0) << slot;
    }
}

TEST_F(LogTest, AVisibleGroundBlastIsLoggedInEveryUpdateUntilItEnds) {
    StartPlaying();
    ResetLog();
    // finished stays unset, so the two lines about the animation's end must not appear.
    sprites[SLOT_CRASH_BLAST].visible = 1;
    Update(0);
    Update(0);
    const std::string line = std::string("#### Видимый взрыв №№№"_cp1251) + "\r\n";
    const std::string delta = std::string("Время м/у кадрами="_cp1251) + "0\r\n";
    EXPECT_EQ(LogText(), delta + line + delta + line);
}

TEST_F(LogTest, AChosenFolderTakesTheLogAndAnEmptyOneBringsItBack) {
    const auto elsewhere = folder / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    platform::SetLogFolder(elsewhere.string());
    EXPECT_EQ(ResetLog(), 1);
    Update(16);
    // The folder setting outlives the test, so it is undone here; the checks before it are
    // EXPECTs, which let the run get this far.
    platform::SetLogFolder("");
    std::ifstream moved(elsewhere / "log.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(moved), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, std::string("Время м/у кадрами="_cp1251) + "16\r\n");
    EXPECT_EQ(LogText(), "") << "the working directory's log must be left alone";
    Update(16);
    EXPECT_EQ(LogText(), std::string("Время м/у кадрами="_cp1251) + "16\r\n");
}

} // namespace
