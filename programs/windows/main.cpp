// velmora2.exe: the game on the Windows desktop, with the Windows backend.
// The options are the desktop program's, but for --replay.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/services/window.h"
#include "platform/windows/windows_backend.h"
#include "programs/desktop/game_folders.h"
#include "programs/desktop/program_log.h"
#include "programs/desktop/program_options.h"
#include "shell/win_main.h"
#include "tools/sim/session_recorder.h"
#include "tools/sim/state_json.h"

namespace fs = std::filesystem;

namespace {
// u8string gives char8_t, which std::string does not take directly; the bytes are copied
// unchanged, so names outside the ANSI code page survive.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// log.txt goes next to the program when it may write there, else into
// velmora2\ of the user's local application data.
fs::path LogFolder(const fs::path& programFolder) {
    // An empty program folder is passed over, and the local application data is tried instead.
    if (!programFolder.empty() && platform::windows::FolderWritable(programFolder)) {
        return programFolder;
    }
    const fs::path local = platform::windows::LocalAppDataFolder();
    if (local.empty()) {
        return {};
    }
    std::error_code ec;
    fs::create_directories(local / "velmora2", ec);
    // The folder is tested itself because create_directories also returns false when it already
    // exists. An empty path tells the caller that there is nowhere to write.
    return fs::is_directory(local / "velmora2", ec) ? local / "velmora2" : fs::path();
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(Utf8(fs::path(argv[i])));
    }
    // Filled only after `args` is complete: growing that vector could move the strings and leave
    // these pointers dangling.
    std::vector<const char*> argp;
    for (const auto& a : args) {
        argp.push_back(a.c_str());
    }
    const desktop::ProgramOptions options = desktop::ParseProgramOptions(argc, argp.data());
    // The shared parser accepts --replay, so this program has to turn it down itself. A parse
    // error takes precedence in the message.
    if (!options.error.empty() || !options.replay.empty()) {
        std::fprintf(stderr, "velmora2: %s\n%s",
                     options.error.empty() ? "--replay is not in the Windows build: replay with velmora2-sim"
                                           : options.error.c_str(),
                     desktop::UsageText());
        return 2;
    }
    // Comes before the recorder is made, so --help or --version together with --record touches no
    // file.
    if (const auto code = desktop::AnswerWithoutGame(options, VELMORA2_VERSION)) {
        return *code;
    }

    std::error_code ec;
    std::unique_ptr<sim::SessionRecorder> recorder;
    // Made absolute before the working directory changes below; otherwise a relative FILE would
    // end up in the game's folder instead of where the player started the program.
    const fs::path recordPath =
        options.record.empty() ? fs::path() : fs::absolute(fs::u8path(options.record), ec);
    if (!options.record.empty()) {
        std::string error;
        // Removes the end state of an earlier session, so that one cut short does not leave an old
        // state beside the new recording. The suffix is appended, not swapped: run.txt gives
        // run.txt.json.
        fs::remove(fs::path(recordPath).concat(".json"), ec);
        recorder = sim::SessionRecorder::Create(Utf8(recordPath), platform::CurrentClockSource(), &error);
        if (!recorder) {
            std::fprintf(stderr, "velmora2: %s\n", error.c_str());
            return 2;
        }
    }
    // The game reads its files from the working directory: move to them.
    const fs::path programFolder = platform::windows::ProgramFolder();
    if (const auto folder = desktop::FindGameFolder(programFolder, {})) {
        fs::current_path(*folder, ec);
    } else {
        std::fputs(
            "velmora2: DATA\\, SOUND\\ and MUSIC\\ are not next to the program; looking in the current "
            "folder\n",
            stderr);
    }
    const auto windows = platform::windows::WindowsBackend::Open({.windowed = options.windowed});
    if (windows == nullptr) {
        return 1;
    }
    platform::Backend backend = windows->Contract();
    // Set before the backend is installed, since the structure is moved away there.
    backend.problems = &desktop::SayProblem;
    if (options.log) {
        const fs::path logFolder = LogFolder(programFolder);
        if (logFolder.empty()) {
            std::fputs("velmora2: no folder to write log.txt into\n", stderr);
        }
        backend.logFolder = logFolder.string();
    }
    // Declared after `windows` and therefore destroyed before it, so the installed contract goes
    // while the backend it came from still exists.
    const platform::InstalledBackend installed(std::move(backend));
    if (options.log) {
        // Needs the installed backend and its log folder, and comes before WinMain so that the
        // start-up messages are logged.
        desktop::StartLog();
    }
    if (recorder) {
        recorder->Start();
    }
    const int code = WinMain(platform::GetModuleHandleA(nullptr), nullptr, "", platform::SW_SHOWDEFAULT);
    // Runs while the backend is still installed. The state goes to the same name that was cleared
    // before the session.
    if (recorder) {
        recorder->Finish();
        sim::WriteStateJson(Utf8(recordPath) + ".json");
    }
    return code;
}
