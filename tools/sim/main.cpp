// velmora2-sim SCRIPT: the whole game on the headless machine, as a script says.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/sim/runner.h"
#include "tools/sim/script.h"

// Returns 2 before the game starts when the arguments are wrong, the script cannot be read or it
// does not parse; otherwise the result is the game's own exit code.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora2-sim SCRIPT\n");
        return 2;
    }
    // Binary mode hands the parser the script's bytes unchanged, line endings included.
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "velmora2-sim: cannot read script %s\n", argv[1]);
        return 2;
    }
    std::stringstream source;
    source << file.rdbuf();
    sim::ScriptError error;
    auto script = sim::ParseScript(source.str(), &error);
    if (!script) {
        std::fprintf(stderr, "%s:%d: %s: %s\n", argv[1], error.line, error.text.c_str(),
                     error.reason.c_str());
        return 2;
    }
    sim::Runner runner(std::move(*script));
    return runner.Run();
}
