/*
 * Passes one-line reports to a replaceable sink, with one mutex guarding both the sink and the
 * paths already reported.
 */
#include "platform/services/problems.h"

#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace platform {

namespace {
struct Problems {
    std::mutex mutex; // the audio thread's synthesiser may report too
    std::function<void(std::string_view)> sink;
    std::set<std::string> saidFailures;
};

Problems& State() {
    static Problems problems;
    return problems;
}
} // namespace

void ReportProblem(std::string_view line) {
    Problems& state = State();
    // Held while the sink runs, so a sink must not report or replace itself from inside:
    // std::mutex is not recursive.
    const std::lock_guard lock(state.mutex);
    if (state.sink) {
        state.sink(line);
    }
}

void SetProblemSink(std::function<void(std::string_view)> sink) {
    Problems& state = State();
    const std::lock_guard lock(state.mutex);
    state.sink = std::move(sink);
}

void ReportWriteFailure(std::string_view what, const std::string& path, int error) {
    {
        // This lock ends with the block, because ReportProblem takes the same mutex.
        Problems& state = State();
        const std::lock_guard lock(state.mutex);
        // The path counts as said even when no sink is installed.
        if (!state.saidFailures.insert(path).second) {
            return;
        }
    }
    ReportProblem(std::string(what) + " " + path + " could not be written: " + std::strerror(error));
}

} // namespace platform
