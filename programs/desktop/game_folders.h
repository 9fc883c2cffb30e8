#pragma once
// Where the desktop game finds its pictures, sounds and songs, and where it
// writes the files a player reads (the diagnostic log).
#include <filesystem>
#include <optional>

namespace desktop {

// The folder of the running program; empty when the system does not say.
std::filesystem::path ExecutableFolder();

// True when `folder` holds the DATA, SOUND and MUSIC folders the game reads.
bool HoldsGameFiles(const std::filesystem::path& folder);

// The first folder that holds the game's files: the program's own folder (a
// build or an unpacked archive), then share/velmora2 beside the program's
// bin/ (an installed game wherever its prefix is), then `installedFolder`.
std::optional<std::filesystem::path> FindGameFolder(const std::filesystem::path& executableFolder,
                                                    const std::filesystem::path& installedFolder);

// Where log.txt goes: `startFolder` when the program may write there, else
// velmora2/ in the XDG state folder ($XDG_STATE_HOME, or ~/.local/state),
// created when missing. Empty when neither can be used.
std::filesystem::path LogFolder(const std::filesystem::path& startFolder);

} // namespace desktop
