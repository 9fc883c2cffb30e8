#include "programs/desktop/game_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace desktop {

fs::path ExecutableFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

bool HoldsGameFiles(const fs::path& folder) {
    std::error_code ec;
    for (const char* name : {"DATA", "SOUND", "MUSIC"}) {
        if (!fs::is_directory(folder / name, ec)) {
            return false;
        }
    }
    return true;
}

std::optional<fs::path> FindGameFolder(const fs::path& executableFolder, const fs::path& installedFolder) {
    std::optional<fs::path> candidates[3];
    if (!executableFolder.empty()) {
        candidates[0] = executableFolder;
        candidates[1] = executableFolder.parent_path() / "share" / "velmora2";
    }
    if (!installedFolder.empty()) {
        candidates[2] = installedFolder;
    }
    for (const auto& folder : candidates) {
        if (folder && HoldsGameFiles(*folder)) {
            return folder->lexically_normal();
        }
    }
    return std::nullopt;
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
