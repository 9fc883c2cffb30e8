// The Debian package: what it holds, what it depends on, and that apt would
// install it and the unpacked program finds its files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string output;
};

// Runs a command and keeps its output for the failure messages. The code stays -1 when the pipe
// cannot be opened or the command does not exit by itself. The added redirection binds to the last
// command of a list only: in "cd / && env ..." it covers env, not cd.
Result Shell(const std::string& command) {
    Result r;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        // fgets hands over at most 511 characters at a time; a longer line arrives in pieces and
        // is joined again by the appending.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            r.output += buffer;
        }
        const int status = pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

// Command output ends in a line break, which would spoil a comparison and, in the architecture,
// the file name. Only the end is trimmed, and an empty string stays empty.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// Builds one package for all the tests and keeps the result of cpack beside the expected file
// name. SetUp checks both before each test, since cpack can succeed and still have written a file
// of another name.
class DebianPackage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = fs::temp_directory_path() / ("velmora2-package-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        built = Shell("cpack --config '" VELMORA2_BINARY_DIR "/CPackConfig.cmake' -G DEB -B '" +
                      root.string() + "'");
        const std::string arch = Trim(Shell("dpkg --print-architecture").output);
        // The name is put together from version and architecture, so on amd64 it ends in
        // _amd64.deb. A change to the package's file name has to be followed here.
        deb = root / ("velmora2_" VELMORA2_VERSION "_" + arch + ".deb");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    void SetUp() override {
        ASSERT_EQ(built.code, 0) << built.output;
        ASSERT_TRUE(fs::exists(deb)) << built.output;
    }
    static std::string Field(const std::string& name) {
        return Trim(Shell("dpkg-deb -f '" + deb.string() + "' " + name).output);
    }

    static inline fs::path root;
    static inline fs::path deb;
    static inline Result built;
};

// The songs play from their recordings; a soundfont is only for a song
// changed since, so it is suggested, and the package says which is which.
TEST_F(DebianPackage, DependsOnSdlFluidSynthAndSuggestsAGeneralMidiSoundfont) {
    EXPECT_EQ(Field("Package"), "velmora2");
    EXPECT_EQ(Field("Version"), VELMORA2_VERSION);
    EXPECT_EQ(Field("Section"), "games");
    const std::string depends = Field("Depends");
    for (const char* dependency : {"libsdl2-2.0-0", "libfluidsynth3"}) {
        EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << " missing from: " << depends;
    }
    // A soundfont among the hard dependencies would be installed with every copy of the game,
    // while the field checked next only suggests one.
    EXPECT_EQ(depends.find("soundfont"), std::string::npos) << depends;
    EXPECT_EQ(Field("Suggests"), "fluid-soundfont-gm | sf2-soundfont-gm");
    const std::string description = Field("Description");
    EXPECT_NE(description.find("recorded when the game is built"), std::string::npos) << description;
    EXPECT_NE(description.find("FluidSynth plays live"), std::string::npos) << description;
}

TEST_F(DebianPackage, HoldsTheProgramItsFilesAndTheDesktopIntegration) {
    const std::string contents = Shell("dpkg-deb -c '" + deb.string() + "'").output;
    for (const char* path :
         {"./usr/bin/velmora2", "./usr/share/velmora2/DATA/BASIC/Title.bmp",
          "./usr/share/velmora2/DATA/LEVEL1/FonGame1.bmp", "./usr/share/velmora2/SOUND/bomb.wav",
          "./usr/share/velmora2/MUSIC/Pilot.mid", "./usr/share/velmora2/MUSIC/Pilot.ogg",
          "./usr/share/velmora2/MUSIC/test.ogg", "./usr/share/applications/org.velmora2.Velmora2.desktop",
          "./usr/share/metainfo/org.velmora2.Velmora2.metainfo.xml",
          "./usr/share/icons/hicolor/16x16/apps/velmora2.png",
          "./usr/share/icons/hicolor/256x256/apps/velmora2.png",
          "./usr/share/icons/hicolor/scalable/apps/velmora2.svg", "./usr/share/man/man6/velmora2.6.gz"}) {
        // The path ends its line in the listing, so the added line break demands the full name.
        // Without it "./usr/bin/velmora2" would also be found in a longer name such as
        // "./usr/bin/velmora2-sim".
        EXPECT_NE(contents.find(std::string(path) + "\n"), std::string::npos) << path;
    }
    EXPECT_EQ(contents.find("velmora2-sim"), std::string::npos)
        << "the test tools do not belong in the package";

    // Unpacked anywhere, the program finds its files beside its bin/.
    const fs::path unpacked = root / "unpacked";
    ASSERT_EQ(Shell("dpkg-deb -x '" + deb.string() + "' '" + unpacked.string() + "'").code, 0);
    EXPECT_EQ(Trim(Shell("'" + (unpacked / "usr/bin/velmora2").string() + "' --version").output),
              "velmora2 " VELMORA2_VERSION);
    // Starting in / keeps a DATA folder in the test's own working folder from helping, and with
    // the display variables removed the program is expected to end with code 1. Missing files
    // could end it too, so the text about the folders must be absent from the output.
    const Result run = Shell("cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                             (unpacked / "usr/bin/velmora2").string() + "'");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.output.find("DATA/, SOUND/ and MUSIC/ are neither"), std::string::npos) << run.output;
}

TEST_F(DebianPackage, AptWouldInstallItWithWhatThisMachineHasOrCanGet) {
    // The simulation resolves the dependencies without installing anything, so it needs no root
    // rights. The result depends on the package lists of the machine it runs on.
    const Result apt = Shell("apt-get install --simulate --no-install-recommends '" + deb.string() + "'");
    EXPECT_EQ(apt.code, 0) << apt.output;
    // The space after the name keeps out a package whose name merely begins with velmora2.
    EXPECT_NE(apt.output.find("Inst velmora2 "), std::string::npos) << apt.output;
}

} // namespace
