// Where the program is and where its log goes, on Linux.
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "programs/desktop/game_folders.h"

namespace fs = std::filesystem;

namespace desktop {

fs::path ExecutableFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

fs::path LogFolder(const fs::path& startFolder) {
    if (!startFolder.empty() && ::access(startFolder.c_str(), W_OK) == 0) {
        return startFolder;
    }
    fs::path state;
    // A relative XDG_STATE_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        state = fs::path(home) / ".local" / "state";
    } else {
        return {};
    }
    const fs::path folder = state / "velmora2";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec) ? folder : fs::path();
}

} // namespace desktop
