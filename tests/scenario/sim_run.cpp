#include "tests/scenario/sim_run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace scenario {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// A reader for the runner's own JSON: objects, arrays and integers only.
class JsonReader {
  public:
    explicit JsonReader(std::string text) : t_(std::move(text)) {}

    GameSnapshot Read() {
        GameSnapshot snap;
        Expect('{');
        while (!Peek('}')) {
            const std::string key = String();
            Expect(':');
            if (key == "sprites") {
                Expect('[');
                while (!Peek(']')) {
                    SpriteState s;
                    Expect('{');
                    while (!Peek('}')) {
                        const std::string k = String();
                        Expect(':');
                        const int v = static_cast<int>(Number());
                        if (k == "x")
                            s.x = v;
                        else if (k == "y")
                            s.y = v;
                        else if (k == "frame")
                            s.frame = v;
                        else if (k == "visible")
                            s.visible = v;
                        else if (k == "finished")
                            s.finished = v;
                        Comma();
                    }
                    Expect('}');
                    snap.sprites.push_back(s);
                    Comma();
                }
                Expect(']');
            } else if (key == "cityGrid") {
                Expect('[');
                while (!Peek(']')) {
                    std::vector<int> column;
                    Expect('[');
                    while (!Peek(']')) {
                        column.push_back(static_cast<int>(Number()));
                        Comma();
                    }
                    Expect(']');
                    snap.cityGrid.push_back(column);
                    Comma();
                }
                Expect(']');
            } else {
                snap.values[key] = Number();
            }
            Comma();
        }
        return snap;
    }

  private:
    void Skip() {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_])))
            ++i_;
    }
    bool Peek(char c) {
        Skip();
        return i_ < t_.size() && t_[i_] == c;
    }
    void Expect(char c) {
        if (!Peek(c))
            throw std::runtime_error(std::string("state file: expected ") + c);
        ++i_;
    }
    void Comma() {
        if (Peek(','))
            ++i_;
    }
    std::string String() {
        Expect('"');
        const auto end = t_.find('"', i_);
        std::string s = t_.substr(i_, end - i_);
        i_ = end + 1;
        return s;
    }
    long long Number() {
        Skip();
        std::size_t used = 0;
        const long long v = std::stoll(t_.substr(i_, 24), &used);
        i_ += used;
        return v;
    }
    std::string t_;
    std::size_t i_ = 0;
};

} // namespace

long long GameSnapshot::operator[](const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end())
        throw std::runtime_error("state has no " + name);
    return it->second;
}

int GameSnapshot::Bricks() const {
    int n = 0;
    for (const auto& c : cityGrid)
        for (int v : c)
            n += v != 0;
    return n;
}

std::uint32_t Picture::Pixel(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

GameSnapshot SimRun::State(const std::string& name) const {
    return JsonReader(ReadFile(fs::path(folder) / (name + ".json"))).Read();
}

Picture SimRun::Screenshot(const std::string& name) const {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = (fs::path(folder) / (name + ".png")).string();
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        throw std::runtime_error("cannot read " + path);
    }
    image.format = PNG_FORMAT_RGB;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr);
    return p;
}

std::string SimRun::Log() const {
    return ReadFile(fs::path(folder) / "log.txt");
}

std::vector<std::string> SimRun::EventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& e : events) {
        const auto space = e.find(' ');
        if (space != std::string::npos && e.compare(space + 1, prefix.size(), prefix) == 0) {
            found.push_back(e.substr(space + 1));
        }
    }
    return found;
}

bool SimRun::HasEvent(const std::string& text) const {
    for (const auto& e : EventsStartingWith(text)) {
        if (e == text)
            return true;
    }
    return false;
}

fs::path FreshRunFolder(const std::string& name) {
    const fs::path folder = fs::path(VELMORA2_BINARY_DIR) / "scenario-runs" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* d : {"DATA", "SOUND", "MUSIC"}) {
        fs::create_directory_symlink(fs::path(VELMORA2_RUN_DIR) / d, folder / d);
    }
    return folder;
}

void LinkGameFiles(const fs::path& folder, const OwnGameFile& own) {
    const fs::path run(VELMORA2_RUN_DIR);
    for (const char* top : {"DATA", "SOUND", "MUSIC"}) {
        fs::create_directories(folder / top);
        for (const auto& entry : fs::recursive_directory_iterator(run / top)) {
            const fs::path relative = fs::relative(entry.path(), run);
            if (entry.is_directory()) {
                fs::create_directories(folder / relative);
            } else if (!own(relative.generic_string(), folder / relative)) {
                fs::create_symlink(entry.path(), folder / relative);
            }
        }
    }
}

SimRun RunSim(const std::string& name, const std::string& script) {
    SimRun run;
    const fs::path folder = FreshRunFolder(name);
    std::ofstream(folder / "script.txt") << script;
    run.folder = folder.string();
    const std::string command =
        "cd '" + folder.string() + "' && '" VELMORA2_SIM_PATH "' script.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadFile(folder / "stderr.txt");
    // However the program ended, it must have given back every object and the mouse.
    EXPECT_EQ(run.errors.find("after the program ended"), std::string::npos) << name << ": " << run.errors;
    std::istringstream events(ReadFile(folder / "events.txt"));
    for (std::string line; std::getline(events, line);) {
        run.events.push_back(line);
    }
    return run;
}

} // namespace scenario
