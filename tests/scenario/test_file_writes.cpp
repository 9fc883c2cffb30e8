// The files a game writes while it runs (the recording, its end state, the
// log): a full disk is said once, with its reason, and the game goes on; a
// file another game is writing is left alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/clock.h"
#include "platform/services/dinput.h"
#include "platform/services/file_claim.h"
#include "platform/services/log_location.h"
#include "platform/services/problems.h"
#include "shell/log.h"
#include "tests/scenario/sim_run.h"
#include "tools/sim/session_recorder.h"
#include "tools/sim/state_json.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder(const std::string& name) {
    const fs::path folder = fs::path(VELMORA2_BINARY_DIR) / "scenario-runs" / ("writes-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Space held and let go on alternate frames, so that every frame adds a line.
class Drummer final : public platform::InputBackend {
  public:
    void ReadKeyboard(platform::KeyboardState& keys) override {
        keys.fill(0);
        keys[platform::DIK_SPACE] = (++reads_ % 2) != 0 ? 0x80 : 0;
    }
    void MouseCaptured(platform::WindowHandle, bool) override {}

  private:
    int reads_ = 0;
};

// Records `frames` frames into `path`, each a line or more.
void Record(sim::SessionRecorder& recorder, platform::VirtualClock& measured, int frames) {
    recorder.Start();
    platform::KeyboardState keys{};
    for (int i = 0; i < frames; ++i) {
        measured.AdvanceMilliseconds(16 + i % 3);
        recorder.QueueFoundEmpty();
        platform::CurrentInputBackend().ReadKeyboard(keys);
    }
    recorder.Finish();
}

// Runs `body` in a child in `folder` with its standard error in errors.txt
// and problems said there; returns its exit code.
int InChild(const fs::path& folder, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0 || !std::freopen("errors.txt", "w", stderr)) {
            _exit(126);
        }
        platform::SetProblemSink([](std::string_view line) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
        const int code = body();
        std::fflush(stderr);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Files larger than `bytes` cannot be written, as on a disk that is full.
void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(FileWrites, AFullDiskIsSaidOnceForEachFileWithItsReasonAndTheGameGoesOn) {
    const fs::path folder = Folder("full-disk");
    const int code = InChild(folder, [] {
        LimitFileSize(4096);
        platform::VirtualClock measured;
        Drummer keys;
        platform::SetInputBackend(&keys);
        std::string error;
        auto recorder = sim::SessionRecorder::Create("session.v2rec", measured, &error);
        if (!recorder) {
            return 3;
        }
        Record(*recorder, measured, 3000);

        platform::SetLogFolder(".");
        if (!platform::ClaimLogFile(&error)) {
            return 4;
        }
        ResetLog();
        for (int i = 0; i < 300; ++i) {
            LogMessage("%s %d", "a line of the log that takes some room", i);
        }
        platform::ReleaseLogFile();

        LimitFileSize(512);
        std::string reason;
        if (sim::WriteStateJson("session.v2rec.json", &reason)) {
            return 5;
        }
        std::fprintf(stderr, "the end state: %s\n", reason.c_str());
        return 0; // and the game would go on
    });
    const auto lines = Lines(scenario::ReadFile(folder / "errors.txt"));
    ASSERT_EQ(code, 0) << scenario::ReadFile(folder / "errors.txt");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "the recording session.v2rec could not be written: File too large",
                         "the log ./log.txt could not be written: File too large",
                         "the end state: File too large",
                     }));
    EXPECT_FALSE(fs::exists(folder / "session.v2rec.json")) << "no half end state is left";
    EXPECT_EQ(fs::file_size(folder / "session.v2rec"), 4096u);
    // The recording stops at its last whole write: what is there still replays.
    const std::string recording = scenario::ReadFile(folder / "session.v2rec");
    const std::string whole = recording.substr(0, recording.rfind('\n') + 1);
    const auto replay = scenario::RunSim("writes-full-disk-replay", whole);
    EXPECT_EQ(replay.exitCode, 0) << replay.errors;
}

TEST(FileWrites, ASecondRecorderOfTheSameFileIsToldAndLeavesItAlone) {
    const fs::path folder = Folder("two-recorders");
    const std::string path = (folder / "session.v2rec").string();
    platform::VirtualClock measured;
    std::string error;
    auto first = sim::SessionRecorder::Create(path, measured, &error);
    ASSERT_TRUE(first) << error;
    first->Start();
    first->QueueFoundEmpty();
    first->QueueFoundEmpty();
    const std::string before = scenario::ReadFile(path);
    ASSERT_FALSE(before.empty());
    bool taken = false;
    auto second = sim::SessionRecorder::Create(path, measured, &error, &taken);
    EXPECT_FALSE(second);
    EXPECT_TRUE(taken);
    EXPECT_EQ(scenario::ReadFile(path), before) << "the first game's recording is not emptied";
    first->Finish();
    first.reset();
    auto third = sim::SessionRecorder::Create(path, measured, &error, &taken);
    EXPECT_TRUE(third) << "the file is free once the first game is done";
    EXPECT_FALSE(taken);
}

TEST(FileWrites, ALogAnotherGameWritesIsNotClaimed) {
    const fs::path folder = Folder("two-logs");
    platform::SetLogFolder(folder.string());
    std::string reason;
    ASSERT_TRUE(platform::ClaimLogFile(&reason)) << reason;
    const int code = InChild(folder, [&folder] {
        platform::SetLogFolder(folder.string());
        std::string why;
        if (platform::ClaimLogFile(&why)) {
            return 1;
        }
        std::fprintf(stderr, "%s\n", why.c_str());
        return 0;
    });
    EXPECT_EQ(code, 0) << "a second game does not get the log";
    EXPECT_EQ(scenario::ReadFile(folder / "errors.txt"), "another game is writing it\n");
    platform::ReleaseLogFile();
    const int after = InChild(folder, [&folder] {
        platform::SetLogFolder(folder.string());
        std::string why;
        return platform::ClaimLogFile(&why) ? 0 : 1;
    });
    EXPECT_EQ(after, 0) << "once the first game lets go, the log is free";
    platform::SetLogFolder("");
}
