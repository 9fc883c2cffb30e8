/*
 * Picks the game's folder by testing candidates in order and taking the first that has all three
 * subfolders. It only looks at the disk and changes nothing.
 */
#include "programs/desktop/game_folders.h"

#include <system_error>

namespace fs = std::filesystem;

namespace desktop {

bool HoldsGameFiles(const fs::path& folder) {
    std::error_code ec;
    for (const char* name : {"DATA", "SOUND", "MUSIC"}) {
        // With an error code this does not throw: a folder that is missing or cannot be examined
        // counts as absent.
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
        // For a program in /opt/game/bin this gives /opt/game/share/velmora2.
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

} // namespace desktop
