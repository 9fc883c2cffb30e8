// Feeds arbitrary text to the scenario runner's script parser: it must accept
// or refuse with a line and a reason, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    sim::ScriptError error;
    const auto script = sim::ParseScript(source, &error);
    if (!script && (error.line < 1 || error.reason.empty())) {
        std::abort();
    }
    return 0;
}
