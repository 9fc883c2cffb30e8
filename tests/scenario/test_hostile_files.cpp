// The game with small files that ask for a lot: pictures that claim to be
// huge, a sound at a very low rate, a song of many megabytes. Each family
// of such files is refused the way a damaged file is, with the same boxes,
// and the game's memory stays within bounds whatever they ask for.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario/sim_run.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A run-length picture of `width` x `height` whose stream is `stream`.
Bytes Rle8(std::int32_t width, std::int32_t height, const Bytes& stream) {
    const std::size_t offset = 14 + 40 + 256 * 4;
    Bytes f(offset, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, static_cast<std::uint32_t>(offset + stream.size()));
    Put32(f, 10, static_cast<std::uint32_t>(offset));
    Put32(f, 14, 40);
    Put32(f, 18, static_cast<std::uint32_t>(width));
    Put32(f, 22, static_cast<std::uint32_t>(height));
    Put16(f, 26, 1);
    Put16(f, 28, 8);
    Put32(f, 30, 1); // RLE8
    for (int i = 0; i < 256; ++i) {
        Put32(f, 54 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(i * 0x010101));
    }
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}

// 16384 x 4096 claimed by half a megabyte that ends the picture at once.
Bytes ClaimsAHugePicture() {
    Bytes stream(512 * 1024, 0);
    stream[1] = 1;
    return Rle8(16384, 4096, stream);
}

// A whole, valid picture of 4096 x 4096 in some 150 KB.
Bytes LargestValidPicture() {
    Bytes stream;
    for (int y = 0; y < 4096; ++y) {
        for (int run = 0; run < 16; ++run) {
            stream.insert(stream.end(), {255, static_cast<std::uint8_t>(y & 0xFF)});
        }
        stream.insert(stream.end(), {16, 7, 0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return Rle8(4096, 4096, stream);
}

// 290 KB of 16-bit mono sound at 100 frames a second: 24 minutes of it.
Bytes SoundAt100Hz() {
    const std::uint32_t data = 290 * 1024;
    Bytes f(44 + data, 0);
    std::copy_n("RIFF", 4, f.begin());
    Put32(f, 4, 36 + data);
    std::copy_n("WAVEfmt ", 8, f.begin() + 8);
    Put32(f, 16, 16);
    Put16(f, 20, 1);
    Put16(f, 22, 1);
    Put32(f, 24, 100);
    Put32(f, 28, 200);
    Put16(f, 32, 2);
    Put16(f, 34, 16);
    std::copy_n("data", 4, f.begin() + 36);
    Put32(f, 40, data);
    return f;
}

// A valid song of 40 MB: five million short notes.
Bytes HugeSong() {
    Bytes track;
    const std::uint8_t note[] = {0x00, 0x90, 0x40, 0x40, 0x01, 0x80, 0x40, 0x00};
    for (int i = 0; i < 5'000'000; ++i) {
        track.insert(track.end(), std::begin(note), std::end(note));
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    const std::uint8_t head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    Bytes f(std::begin(head), std::end(head));
    for (int shift = 24; shift >= 0; shift -= 8) {
        f.push_back(static_cast<std::uint8_t>(track.size() >> shift));
    }
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

// A sound whose format record says ADPCM, which the game does not play.
Bytes DamagedSound() {
    Bytes f = SoundAt100Hz();
    Put16(f, 20, 2);
    return f;
}

Bytes Damaged() {
    const std::string text = "BM not a file of the game at all";
    return Bytes(text.begin(), text.end());
}

struct Outcome {
    int exitCode = -1;
    long peakKb = 0;
    double seconds = 0;
    std::vector<std::string> boxes;
    std::vector<std::string> songs;
    std::string errors;
};

// A run folder whose files are the generated ones, each replaced where
// `replace` gives bytes for it (by its path under the folder).
using Replacement = std::function<bool(const std::string& relative, Bytes* bytes)>;

Outcome RunWith(const std::string& name, const Replacement& replace) {
    const fs::path folder = fs::path(VELMORA2_BINARY_DIR) / "scenario-runs" / ("hostile-" + name);
    fs::remove_all(folder);
    scenario::LinkGameFiles(folder, [&replace](const std::string& relative, const fs::path& to) {
        Bytes bytes;
        if (!replace(relative, &bytes)) {
            return false;
        }
        std::ofstream(to, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return true;
    });
    std::ofstream(folder / "script.txt") << "frames 120\n";

    Outcome result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        execl(VELMORA2_SIM_PATH, VELMORA2_SIM_PATH, "script.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakKb = usage.ru_maxrss;
    result.errors = scenario::ReadFile(folder / "stderr.txt");
    std::istringstream events(scenario::ReadFile(folder / "events.txt"));
    for (std::string line; std::getline(events, line);) {
        if (line.find(" messagebox ") != std::string::npos) {
            result.boxes.push_back(line.substr(line.find(" messagebox ")));
        }
        if (line.find(" song ") != std::string::npos) {
            result.songs.push_back(line.substr(line.find(" song ")));
        }
    }
    // The song family's file is large: it goes with the run.
    fs::remove_all(folder);
    return result;
}

Replacement One(const std::string& file, const std::function<Bytes()>& make) {
    return [file, make](const std::string& relative, Bytes* bytes) {
        if (relative != file) {
            return false;
        }
        *bytes = make();
        return true;
    };
}

constexpr long kMostKb = 256 * 1024;

struct Family {
    const char* name;
    const char* file;
    Bytes (*make)();
    Bytes (*damaged)(); // the same file damaged
    const char* said;   // what standard error names
};

class HostileFiles : public ::testing::TestWithParam<Family> {};

void PrintTo(const Family& f, std::ostream* os) {
    *os << f.name;
}

} // namespace

TEST_P(HostileFiles, AreRefusedAsADamagedFileIsWithinBoundedMemory) {
    const Family& f = GetParam();
    const Outcome hostile = RunWith(f.name, One(f.file, f.make));
    const Outcome damaged = RunWith(std::string(f.name) + "-damaged", One(f.file, f.damaged));
    std::printf("%s: peak %ld KB, %.2f s\n", f.name, hostile.peakKb, hostile.seconds);
    EXPECT_LT(hostile.peakKb, kMostKb) << "peak memory";
    EXPECT_EQ(hostile.exitCode, damaged.exitCode);
    EXPECT_EQ(hostile.boxes, damaged.boxes);
    EXPECT_EQ(hostile.songs, damaged.songs);
    EXPECT_NE(hostile.errors.find(f.said), std::string::npos) << hostile.errors;
}

INSTANTIATE_TEST_SUITE_P(Families, HostileFiles,
                         ::testing::Values(Family{"huge-picture", "DATA/BASIC/explode.bmp",
                                                  ClaimsAHugePicture, Damaged,
                                                  "the picture DATA/BASIC/explode.bmp is refused"},
                                           Family{"slow-sound", "SOUND/explode.wav", SoundAt100Hz,
                                                  DamagedSound, "the sound SOUND/explode.wav is refused"},
                                           Family{"huge-song", "MUSIC/guitar.mid", HugeSong, Damaged,
                                                  "is refused: the file is over 4 MB"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Every picture at the largest size a picture may have: the first ones are
// taken, the rest refused once all of them together would be too many pixels.
TEST(HostilePictures, EveryPictureAtItsLargestStaysWithinBoundedMemory) {
    const Outcome run = RunWith("largest-pictures", [](const std::string& relative, Bytes* bytes) {
        if (!relative.ends_with(".bmp")) {
            return false;
        }
        *bytes = LargestValidPicture();
        return true;
    });
    std::printf("largest-pictures: peak %ld KB, %.2f s\n", run.peakKb, run.seconds);
    EXPECT_LT(run.peakKb, kMostKb) << "peak memory";
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.boxes.empty());
    EXPECT_NE(run.errors.find("the pictures together would be over 24 M pixels"), std::string::npos)
        << run.errors;
}

// Every sound at a very low rate: each alone is refused before it is converted.
TEST(HostileSounds, EverySoundAtAVeryLowRateStaysWithinBoundedMemory) {
    const Outcome run = RunWith("slow-sounds", [](const std::string& relative, Bytes* bytes) {
        if (!relative.ends_with(".wav")) {
            return false;
        }
        *bytes = SoundAt100Hz();
        return true;
    });
    std::printf("slow-sounds: peak %ld KB, %.2f s\n", run.peakKb, run.seconds);
    EXPECT_LT(run.peakKb, kMostKb) << "peak memory";
    EXPECT_FALSE(run.boxes.empty());
}
