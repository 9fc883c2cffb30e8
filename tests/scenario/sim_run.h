#pragma once
// Runs velmora2-sim on a script in a fresh folder that sees the generated
// DATA/, SOUND/ and MUSIC/, and reads back what it wrote.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scenario {

// A whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// An empty folder under the build's scenario-runs/ that sees the generated
// DATA/, SOUND/ and MUSIC/.
std::filesystem::path FreshRunFolder(const std::string& name);
// Links each file of the generated DATA/, SOUND/ and MUSIC/ into `folder` one
// by one, but for those `own` writes itself: it is given the file's path below
// the folders ("MUSIC/guitar.mid") and where to write it, and says whether it did.
using OwnGameFile = std::function<bool(const std::string& relative, const std::filesystem::path& to)>;
void LinkGameFiles(const std::filesystem::path& folder, const OwnGameFile& own);

struct SpriteState {
    int x = 0, y = 0, frame = 0, visible = 0, finished = 0;
};

struct GameSnapshot {
    std::map<std::string, long long> values; // the plain numbers, by name
    std::vector<SpriteState> sprites;
    std::vector<std::vector<int>> cityGrid; // [column][row]
    long long operator[](const std::string& name) const;
    int Bricks() const;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t Pixel(int x, int y) const; // 0xRRGGBB
};

struct SimRun {
    std::string folder;
    int exitCode = -1;
    std::string errors;              // what it wrote to standard error
    std::vector<std::string> events; // lines of events.txt

    GameSnapshot State(const std::string& name) const;
    Picture Screenshot(const std::string& name) const;
    std::string Log() const; // log.txt, as bytes
    // Events whose text (after the time) starts with `prefix`.
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const;
    bool HasEvent(const std::string& text) const;
};

// `name` names the run's folder; the script is written there as script.txt.
SimRun RunSim(const std::string& name, const std::string& script);

} // namespace scenario
