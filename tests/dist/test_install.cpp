// The game installed into a prefix of its own, then started from a folder
// that has nothing to do with it, as a player would from the desktop's menu.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "platform/pixels/bmp_decoder.h"
#include "tests/scenario/x_desktop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison or search in the caller. Binary mode keeps every byte as it is.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// std::system returns a wait status, not an exit code, so the code has to be taken out of it. A
// command ended by a signal gives -1, which no check for 0 can mistake for success.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from a PNG's header; 0, 0 when it is not a PNG.
std::pair<int, int> PngSize(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    // 24 bytes are the least that hold both sizes: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then width at 16 and height at 20. Without the length check a short file would be read
    // past its end.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {0, 0};
    }
    auto be32 = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // PNG numbers have their highest byte first. The bytes 00 00 01 00 go through 0, 0, 1
            // and end as 256. The cast matters where char is signed: a byte of 0x80 or more would
            // otherwise fill the upper bits with ones.
            v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        }
        return v;
    };
    return {be32(16), be32(20)};
}

// The installation is made once and shared through static members, so the tests must leave the
// prefix as they found it. A failed install is remembered in a flag and reported by SetUp, which
// keeps the test bodies from running on an incomplete prefix.
class InstalledGame : public ::testing::Test {
  protected:
    // One installation for all the tests of this program.
    static void SetUpTestSuite() {
        // The process id keeps two runs at the same time apart. Ids are used again, so a folder
        // left by an earlier process is removed before the new one is made.
        root = fs::temp_directory_path() / ("velmora2-install-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        prefix = root / "prefix";
        // The redirection catches both output streams, and SetUp prints that file when the install
        // failed. The quotes keep a path with spaces in one piece.
        installed = Shell("cmake --install '" VELMORA2_BINARY_DIR "' --prefix '" + prefix.string() + "' > '" +
                          (root / "install.txt").string() + "' 2>&1") == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    void SetUp() override { ASSERT_TRUE(installed) << ReadFile(root / "install.txt"); }

    static inline fs::path root;
    static inline fs::path prefix;
    static inline bool installed = false;
};

TEST_F(InstalledGame, PutsTheProgramItsFilesTheMenuEntryIconsMetainfoAndManPageInPlace) {
    EXPECT_EQ(fs::status(prefix / "bin/velmora2").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // Every file the game loads, byte for byte as the build generated it.
    std::set<std::string> generated, copied;
    for (const char* folder : {"DATA", "SOUND", "MUSIC"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(VELMORA2_RUN_DIR) / folder)) {
            if (e.is_regular_file()) {
                // Paths are stored relative to their own root, so the two sets can be compared
                // although the folders lie in different places.
                generated.insert(fs::relative(e.path(), VELMORA2_RUN_DIR).string());
            }
        }
        for (const auto& e : fs::recursive_directory_iterator(prefix / "share/velmora2" / folder)) {
            if (e.is_regular_file()) {
                copied.insert(fs::relative(e.path(), prefix / "share/velmora2").string());
            }
        }
    }
    // Two empty sets would be equal, so a lower limit makes sure that there was something to
    // compare. The set comparison then catches missing files as well as extra ones.
    EXPECT_GE(generated.size(), 34u);
    EXPECT_EQ(copied, generated);
    for (const auto& f : generated) {
        EXPECT_EQ(ReadFile(prefix / "share/velmora2" / f), ReadFile(fs::path(VELMORA2_RUN_DIR) / f)) << f;
    }

    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(prefix / "share/icons/hicolor" / dimension / "apps/velmora2.png"),
                  std::make_pair(size, size))
            << dimension;
    }
    const std::string svg = ReadFile(prefix / "share/icons/hicolor/scalable/apps/velmora2.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("width=\"256"), std::string::npos);

    const fs::path desktopEntry = prefix / "share/applications/org.velmora2.Velmora2.desktop";
    const std::string entry = ReadFile(desktopEntry);
    // The line breaks on both sides demand the whole line: a TryExec line, or an Exec line with a
    // path or arguments, would not match.
    EXPECT_NE(entry.find("\nExec=velmora2\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=velmora2\n"), std::string::npos) << entry;
    EXPECT_EQ(Shell("desktop-file-validate '" + desktopEntry.string() + "'"), 0);

    const fs::path metainfo = prefix / "share/metainfo/org.velmora2.Velmora2.metainfo.xml";
    EXPECT_EQ(Shell("appstreamcli validate --no-net '" + metainfo.string() + "'"), 0);
    // The software centre shows the README's screenshots.
    const std::string readme = ReadFile(VELMORA2_SOURCE_DIR "/README.md");
    const std::string info = ReadFile(metainfo);
    const std::regex shot(R"(\]\(docs/([a-z]+\.png)\))");
    int shots = 0;
    // Group 1 is the bare file name: a link to docs/title.png in the README asks for
    // /screenshots/title.png</image> in the metainfo. A README without a match would skip the
    // loop, hence the minimum of two below.
    for (std::sregex_iterator it(readme.begin(), readme.end(), shot), end; it != end; ++it, ++shots) {
        EXPECT_NE(info.find("/screenshots/" + (*it)[1].str() + "</image>"), std::string::npos) << (*it)[1];
    }
    EXPECT_GE(shots, 2);

    const fs::path man = prefix / "share/man/man6/velmora2.6.gz";
    EXPECT_EQ(Shell("gzip -t '" + man.string() + "'"), 0);
    const std::string page = (root / "page.txt").string();
    // An assertion, since the searches below would otherwise run on an empty or partial page.
    ASSERT_EQ(Shell("gzip -dc '" + man.string() + "' > '" + page + "'"), 0);
    const std::string text = ReadFile(page);
    // The man page source writes a hyphen as \-, so the options are looked for in that form; raw
    // strings keep the backslashes.
    for (const char* word : {R"(\-\-window)", R"(\-\-fullscreen)", R"(\-\-log)", "XDG_STATE_HOME",
                             "started from", "Alt+Enter"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
}

TEST_F(InstalledGame, StartsFromAnUnrelatedFolderShowsTheTitleAndLogsWhereItWasStarted) {
    scenario::XDesktop desktop;
    ASSERT_TRUE(desktop.Start(root));
    // The working folder lies outside the prefix, so the game can find its pictures only by way of
    // where it is installed, and a log.txt found here can only come from the folder it was started
    // in.
    const fs::path elsewhere = root / "somewhere-else";
    fs::create_directories(elsewhere);
    const pid_t game =
        desktop.Spawn({(prefix / "bin/velmora2").string(), "--window", "--log"}, elsewhere.string(),
                      {"SDL_AUDIODRIVER=dummy"}, (root / "output.txt").string());
    ASSERT_FALSE(desktop.WaitForWindow("Velmora 2", 60000ms).empty());
    const auto title = platform::LoadBmpFile((prefix / "share/velmora2/DATA/BASIC/Title.bmp").c_str());
    ASSERT_TRUE(title);
    const bool shown = scenario::WaitUntil(
        [&] {
            // The window can be there before the title is drawn, so a new screenshot is taken
            // every 250 ms for up to a minute. A match above 0.95 is enough; a pixel-perfect
            // picture is not demanded.
            return scenario::Match(desktop.Screenshot((root / "title.png").string()), *title, 0, 200) > 0.95;
        },
        60000ms, 250ms);
    EXPECT_TRUE(shown) << "the title screen never showed; " << ReadFile(root / "output.txt");
    // SDL turns the signal into a request to close the window, as the desktop's close button does.
    kill(game, SIGTERM);
    // The exit code is fetched before Stop is called, so that the code tested is that of the
    // game's own ending within 15 seconds.
    const int code = scenario::WaitExit(game, 15000ms);
    scenario::Stop(game);
    EXPECT_EQ(code, 0) << ReadFile(root / "output.txt");
    // "Инициализация приложения завершена" in Windows-1251: start-up went all the way.
    EXPECT_NE(
        ReadFile(elsewhere / "log.txt")
            .find(
                "\xC8\xED\xE8\xF6\xE8\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xFF \xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xFF"),
        std::string::npos);
    // The log belongs to the folder the game was started from; a second one beside the data would
    // mean it had been written relative to the installed files.
    EXPECT_FALSE(fs::exists(prefix / "share/velmora2/log.txt"));
}

} // namespace
