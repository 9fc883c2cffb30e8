/*
 * Routes debug text to one process-wide replaceable sink, or else to an optional standard error
 * stream.
 */
#include "platform/services/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
std::function<void(std::string_view)>& Sink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}
} // namespace

void OutputDebugStringA(const char* text) {
    if (text == nullptr) {
        return;
    }
    if (Sink()) {
        Sink()(text);
        return;
    }
    // Read once, at the first call without a sink, so later changes to the environment go
    // unnoticed.
    static const bool toStderr = std::getenv("VELMORA2_DEBUG_OUTPUT") != nullptr;
    if (toStderr) {
        std::fputs(text, stderr);
    }
}

void SetDebugOutputSink(std::function<void(std::string_view)> sink) {
    Sink() = std::move(sink);
}

} // namespace platform
