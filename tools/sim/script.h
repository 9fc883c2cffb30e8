#pragma once
// Scenario scripts: one command a line, '#' starts a comment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class Op {
    Step,
    Calendar,
    Log,
    Frames,
    Wait,
    Press,
    Release,
    Tap,
    Minimise,
    Restore,
    Fail,
    Screenshot,
    State,
    Final,
};

struct Command {
    Op op;
    int line = 0;
    std::int64_t number = 0;          // step, calendar, frames, wait; the N of fail
    int key = -1;                     // press, release, tap: key code; -2 is Esc for tap
    std::string name;                 // fail: operation; screenshot, state, final: file name
    std::optional<std::int32_t> code; // fail
};

inline constexpr int kEscapeKey = -2;
// Each turn's milliseconds until a `step` command says otherwise.
inline constexpr std::int64_t kDefaultStepMs = 16;

struct Script {
    std::vector<Command> commands;
};

struct ScriptError {
    int line = 0;
    std::string text;
    std::string reason;
};

// Parses the whole script; a line it does not understand is an error.
std::optional<Script> ParseScript(const std::string& source, ScriptError* error);

// The platform operations a script may make fail.
const std::vector<std::string>& KnownOperations();

} // namespace sim
