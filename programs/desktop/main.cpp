// velmora2: the game on the real desktop, with the SDL and FluidSynth backends.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/backend/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/log_location.h"
#include "platform/services/window.h"
#include "programs/desktop/game_folders.h"
#include "programs/desktop/program_log.h"
#include "programs/desktop/program_options.h"
#include "programs/desktop/replay_stage.h"
#include "shell/win_main.h"
#include "tools/sim/runner.h"
#include "tools/sim/script.h"
#include "tools/sim/session_recorder.h"
#include "tools/sim/state_json.h"

namespace fs = std::filesystem;

namespace {
// Reads the recording to replay; the message says what is wrong with it.
std::optional<sim::Script> ReadRecording(const fs::path& path, std::string* message) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *message = "cannot read " + path.string();
        return std::nullopt;
    }
    std::stringstream source;
    source << file.rdbuf();
    sim::ScriptError error;
    auto script = sim::ParseScript(source.str(), &error);
    // The message reads path:line: text: reason, so the player can go straight to the bad line.
    // The script returned is then empty.
    if (!script) {
        *message = path.string() + ":" + std::to_string(error.line) + ": " + error.text + ": " + error.reason;
    }
    return script;
}

// A closed terminal ends the game as SIGTERM does (SDL turns that into the
// window's quit): the recording, its end state and the log are finished.
void EndOnHangUp() {
    struct sigaction action {};
    // The handler does nothing but raise, which is allowed inside a signal handler; the real
    // shutdown happens outside it.
    action.sa_handler = [](int) { std::raise(SIGTERM); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}
} // namespace

int main(int argc, char** argv) {
    const desktop::ProgramOptions options = desktop::ParseProgramOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "velmora2: %s\n%s", options.error.c_str(), desktop::UsageText());
        return 2;
    }
    // A value here is the exit code, and the program ends before it opens a recording or a window.
    if (const auto code = desktop::AnswerWithoutGame(options, VELMORA2_VERSION)) {
        return *code;
    }

    std::error_code ec;
    // Taken before the change of folder below, because the log prefers the folder the player
    // started from. If it cannot be read the path is empty, and LogFolder then goes on to the
    // state folder.
    const fs::path startFolder = fs::current_path(ec);
    // A recording's path is the player's, from the folder the game was started in.
    std::unique_ptr<sim::SessionRecorder> recorder;
    // Made absolute while the starting folder is still current. Started in /home/player, "run.rec"
    // becomes /home/player/run.rec; resolved later, it and its .json would land among the game's
    // files.
    const fs::path recordPath = options.record.empty() ? fs::path() : fs::absolute(options.record, ec);
    if (!options.record.empty()) {
        std::string error;
        bool taken = false;
        recorder =
            sim::SessionRecorder::Create(recordPath.string(), platform::CurrentClockSource(), &error, &taken);
        // Tested before the null check, so a recording held by another game costs only a warning,
        // while other failures end the program with 2.
        if (taken) {
            std::fprintf(stderr,
                         "velmora2: %s is being recorded by another game; playing without recording\n",
                         recordPath.c_str());
        } else if (!recorder) {
            std::fprintf(stderr, "velmora2: %s\n", error.c_str());
            return 2;
        } else {
            // Otherwise a session that dies early would leave an older end state beside its new
            // recording. A file that is not there is no error.
            fs::remove(recordPath.string() + ".json", ec); // the end state of this session, once it has one
        }
    }
    std::optional<sim::Script> replay;
    if (!options.replay.empty()) {
        std::string error;
        // Read and parsed before the folder changes and before SDL opens, so a bad recording ends
        // with 2 and no window appears.
        replay = ReadRecording(fs::absolute(options.replay, ec), &error);
        if (!replay) {
            std::fprintf(stderr, "velmora2: %s\n", error.c_str());
            return 2;
        }
    }
    // The game reads its files from the working directory: move to them.
    if (const auto folder = desktop::FindGameFolder(desktop::ExecutableFolder(), VELMORA2_DATA_DIR)) {
        // A failure is only reported; the game then runs from the folder it is in.
        if (::chdir(folder->c_str()) != 0) {
            std::fprintf(stderr, "velmora2: cannot enter %s\n", folder->c_str());
        }
    } else {
        std::fprintf(stderr,
                     "velmora2: DATA/, SOUND/ and MUSIC/ are neither next to the program, nor in "
                     "share/velmora2 beside its folder, nor in %s; looking in the current folder\n",
                     VELMORA2_DATA_DIR);
    }
    // Declared before `installed`, so it is destroyed after it and outlives the backend taken from
    // it.
    const auto sdl = platform::sdl::SdlBackend::Open({.desktop = {.windowed = options.windowed}});
    if (sdl == nullptr) {
        return 1;
    }
    // Comes after SDL has opened, since SIGTERM becomes a quit only once SDL handles it; before
    // that it would simply kill the program.
    EndOnHangUp();
    platform::Backend backend = sdl->Contract();
    backend.problems = &desktop::SayProblem;
    if (options.log) {
        // With no usable folder the game still starts, and the backend gets an empty log folder.
        const fs::path logFolder = desktop::LogFolder(startFolder);
        if (logFolder.empty()) {
            std::fputs("velmora2: no folder to write log.txt into\n", stderr);
        }
        backend.logFolder = logFolder.string();
    }
    // The backend is moved from here, so its fields must be filled in above. StartLog follows
    // because the log folder is part of what is installed.
    const platform::InstalledBackend installed(std::move(backend));
    if (options.log) {
        desktop::StartLog();
    }

    int code = 0;
    if (replay) {
        // The callbacks below hold references to `stage` and `runner`, which live only in this
        // block.
        desktop::ReplayStage stage;
        platform::sdl::PlayDemo([&stage](bool wait) { stage.Pump(wait); }, [&stage] { stage.RequestEnd(); });
        sim::Runner runner(std::move(*replay), stage);
        stage.SetOnEnd([&runner] { runner.EndScript(); });
        code = runner.Run();
        // Drops the callbacks before `stage` goes out of scope; left in place, they would refer to
        // a destroyed object.
        platform::sdl::PlayDemo(nullptr, nullptr);
    } else {
        // The recorder is started only for a played game, not for a replay.
        if (recorder) {
            recorder->Start();
        }
        code = WinMain(platform::GetModuleHandleA(nullptr), nullptr, "", platform::SW_SHOWDEFAULT);
        if (recorder) {
            // The recording is finished before the end state is written beside it. If that write
            // fails it is reported, and the exit code stays the game's own.
            recorder->Finish();
            std::string reason;
            if (!sim::WriteStateJson(recordPath.string() + ".json", &reason)) {
                std::fprintf(stderr, "velmora2: the end state %s.json could not be written: %s\n",
                             recordPath.c_str(), reason.c_str());
            }
        }
    }
    // Both branches come through here, while the backend is still installed. The early returns
    // above all happen before StartLog.
    platform::ReleaseLogFile();
    return code;
}
