#pragma once
// Why a file was refused or the game goes silent, for the player who started
// the game from a terminal: one line each, naming the file and the reason.
// The game's own boxes and log are not touched by it. Nothing is said until a
// program installs a sink (the desktop program writes to standard error).
#include <functional>
#include <string>
#include <string_view>

namespace platform {

void ReportProblem(std::string_view line);

// An empty function puts back the built-in sink, which says nothing.
void SetProblemSink(std::function<void(std::string_view)> sink);

// A failed write is said once per file: after a full disk every
// later line of the log would fail the same way.
void ReportWriteFailure(std::string_view what, const std::string& path, int error);

} // namespace platform
