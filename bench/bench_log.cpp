// The diagnostic log as the game writes it with --log: every line opens
// log.txt, appends and closes it again, eight lines a frame. Measured against
// the same eight lines written to a file held open, the cheapest a log can be.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/log.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for log.txt, the current one while measuring.
class LogFolder {
  public:
    LogFolder() : path_(fs::temp_directory_path() / ("v2_bench_log" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~LogFolder() {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }

  private:
    fs::path path_;
    fs::path previous_;
};

// One frame's lines, as the game logs them (texts of the same length).
void FrameOfLines(int (*log)(const char*, ...)) {
    log("%s", "Start of polling..........");
    log("%s", "Device state read..........");
    log("%s %d %d", "keyboard or mouse......", 1, 0);
    log("%s", "Keyboard in use");
    log("%s", "entered the branch");
    log("%s", "Player moved...........");
    log("%s%d", "Time between frames=", 16);
    log("%s ", "start of sprite output......");
}

void BM_FrameOfLogLines(benchmark::State& state) {
    LogFolder folder;
    ResetLog();
    for (auto _ : state) {
        FrameOfLines(&LogMessage);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}

std::FILE* openLog = nullptr;
int LogToOpenFile(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(openLog, format, args);
    va_end(args);
    std::fputs("\r\n", openLog);
    return 1;
}

void BM_FrameOfLinesToAnOpenFile(benchmark::State& state) {
    LogFolder folder;
    openLog = std::fopen("log.txt", "wb");
    for (auto _ : state) {
        FrameOfLines(&LogToOpenFile);
    }
    std::fclose(openLog);
    state.SetItemsProcessed(state.iterations() * 8);
}

} // namespace

BENCHMARK(BM_FrameOfLogLines);
BENCHMARK(BM_FrameOfLinesToAnOpenFile);

BENCHMARK_MAIN();
