#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/desktop/game_folders.h"
#include "programs/desktop/program_options.h"

namespace fs = std::filesystem;
using desktop::ProgramOptions;

namespace {

ProgramOptions Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "velmora2");
    return desktop::ParseProgramOptions(static_cast<int>(args.size()), args.data());
}

struct OptionCase {
    std::vector<const char*> args;
    bool help, version, windowed, log, error;
};

TEST(ProgramOptions, EachArgumentSetsItsOwnChoice) {
    const OptionCase cases[] = {
        {{}, false, false, false, false, false},
        {{"--help"}, true, false, false, false, false},
        {{"-h"}, true, false, false, false, false},
        {{"--version"}, false, true, false, false, false},
        {{"--window"}, false, false, true, false, false},
        {{"--window", "--fullscreen"}, false, false, false, false, false},
        {{"--fullscreen", "--window"}, false, false, true, false, false},
        {{"--log", "--window"}, false, false, true, true, false},
        {{"--windowed"}, false, false, false, false, true},
        {{"--log", "extra"}, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* a : c.args) {
            line += std::string(a) + " ";
        }
        const ProgramOptions o = Parse(c.args);
        EXPECT_EQ(o.help, c.help) << line;
        EXPECT_EQ(o.version, c.version) << line;
        EXPECT_EQ(o.windowed, c.windowed) << line;
        EXPECT_EQ(o.log, c.log) << line;
        EXPECT_EQ(!o.error.empty(), c.error) << line;
    }
}

TEST(ProgramOptions, RecordAndReplayTakeAFileEachAndNotTogether) {
    struct FileCase {
        std::vector<const char*> args;
        const char* record;
        const char* replay;
        bool error;
    };
    const FileCase cases[] = {
        {{"--record", "demo.v2rec"}, "demo.v2rec", "", false},
        {{"--window", "--replay", "demo.v2rec", "--log"}, "", "demo.v2rec", false},
        {{"--record", "--window"}, "--window", "", false}, // a file may be called so
        {{"--record"}, "", "", true},
        {{"--replay", ""}, "", "", true},
        {{"--record", "a", "--replay", "b"}, "a", "b", true},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* a : c.args) {
            line += std::string(a) + " ";
        }
        const ProgramOptions o = Parse(c.args);
        EXPECT_EQ(!o.error.empty(), c.error) << line << o.error;
        if (!c.error) {
            EXPECT_EQ(o.record, c.record) << line;
            EXPECT_EQ(o.replay, c.replay) << line;
        }
    }
}

TEST(ProgramOptions, TheUsageNamesEveryOptionAndWhereTheLogGoes) {
    const std::string usage = desktop::UsageText();
    for (const char* word : {"--window", "--fullscreen", "--log", "--help", "--version", "XDG_STATE_HOME",
                             "started from", "Alt+Enter", "--record FILE", "--replay FILE"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

class GameFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("velmora2-folders-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    static void Fill(const fs::path& folder) {
        for (const char* d : {"DATA", "SOUND", "MUSIC"}) {
            fs::create_directories(folder / d);
        }
    }
    fs::path root;
};

TEST_F(GameFolders, TheProgramsOwnFolderComesFirstThenShareBesideItThenTheInstalledOne) {
    const fs::path bin = root / "prefix" / "bin";
    const fs::path share = root / "prefix" / "share" / "velmora2";
    const fs::path installed = root / "usr" / "share" / "velmora2";
    fs::create_directories(bin);
    EXPECT_FALSE(desktop::FindGameFolder(bin, installed));
    Fill(installed);
    EXPECT_EQ(desktop::FindGameFolder(bin, installed), installed);
    Fill(share);
    EXPECT_EQ(desktop::FindGameFolder(bin, installed), share);
    Fill(bin);
    EXPECT_EQ(desktop::FindGameFolder(bin, installed), bin);
}

TEST_F(GameFolders, AFolderMissingOneOfTheThreeDoesNotCount) {
    const fs::path bin = root / "bin";
    fs::create_directories(bin / "DATA");
    fs::create_directories(bin / "SOUND");
    EXPECT_FALSE(desktop::HoldsGameFiles(bin));
    fs::create_directories(bin / "MUSIC");
    EXPECT_TRUE(desktop::HoldsGameFiles(bin));
}

TEST_F(GameFolders, TheLogStaysInAWritableStartFolderElseGoesToTheStateFolder) {
    EXPECT_EQ(desktop::LogFolder(root), root);
    const std::string old = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    // A process's own folder under /proc is never writable, not even for root.
    const fs::path logFolder = desktop::LogFolder("/proc/1");
    EXPECT_EQ(logFolder, root / "state" / "velmora2");
    EXPECT_TRUE(fs::is_directory(root / "state" / "velmora2"));
    if (old.empty()) {
        ::unsetenv("XDG_STATE_HOME");
    } else {
        ::setenv("XDG_STATE_HOME", old.c_str(), 1);
    }
}

} // namespace
