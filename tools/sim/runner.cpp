/*
 * Plays a parsed script against the game by supplying its time and input. Run carries out the
 * opening commands and enters WinMain; after that the work is driven by Pump, which the stage
 * holds as its callback and which starts the turns. A turn runs the commands that are due, then
 * advances the virtual clock. turnsLeft_ paces this: commands run only while it is zero, and a
 * turn takes one off. When the script runs out, the game is told to end and WinMain returns to
 * Run.
 */
#include "tools/sim/runner.h"

#include <cstdio>
#include <string>

#include "platform/headless/headless_desktop.h"
#include "platform/headless/live_objects.h"
#include "platform/services/audio_events.h"
#include "platform/services/window.h"
#include "platform/support/fault.h"
#include "platform/support/text.h"
#include "shell/log.h"
#include "shell/main_window.h"
#include "shell/win_main.h"
#include "tools/sim/headless_stage.h"
#include "tools/sim/state_json.h"

namespace sim {

namespace {
// Null gives an empty pair of quotes. A newline becomes a space so that an event keeps to one
// line: a"b, newline, c comes out as "a\"b c".
std::string Quoted(const char* text) {
    std::string out = "\"";
    for (char c : platform::Cp1251ToUtf8(text ? text : "")) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c == '\n' ? ' ' : c;
    }
    return out + "\"";
}
} // namespace

// The caller keeps ownership of this stage. No events file is opened and headless_ is not set
// here, so Run skips its checks for leftovers.
Runner::Runner(Script script, Stage& stage) : script_(std::move(script)), stage_(&stage) {
    platform::SetClockSource(&clock_);
    clock_.SetCalendar(1700000000);
    stage_->SetPump([this](bool wait) { Pump(wait); });
}

Runner::Runner(Script script) : script_(std::move(script)) {
    platform::SetClockSource(&clock_);
    clock_.SetCalendar(1700000000);
    events_ = std::fopen("events.txt", "a");
    auto stage = std::make_unique<HeadlessStage>(ServiceHooks{
        [this](const char* title, const char* text) {
            Event("messagebox " + Quoted(title) + " " + Quoted(text));
        },
        [this](const platform::AudioEvent& e) {
            switch (e.kind) {
            case platform::AudioEventKind::SoundStart:
                Event("sound " + std::to_string(e.index));
                break;
            case platform::AudioEventKind::SoundStop:
                Event("sound-stop " + std::to_string(e.index));
                break;
            case platform::AudioEventKind::SongStart:
                Event("song " + std::to_string(e.index));
                break;
            case platform::AudioEventKind::MusicStop:
                Event("music-stop");
                break;
            }
        },
    });
    headless_ = &stage->Desktop();
    ownStage_ = std::move(stage);
    stage_ = ownStage_.get();
    stage_->SetPump([this](bool wait) { Pump(wait); });
}

Runner::~Runner() {
    // The stage's hooks write through Event, so the stage goes while events_ is still open and the
    // clock still installed.
    ownStage_.reset();
    platform::SetClockSource(nullptr);
    if (events_) {
        std::fclose(events_);
    }
}

void Runner::Event(const std::string& text) {
    if (events_ == nullptr) {
        return;
    }
    std::fprintf(events_, "%llu %s\n", static_cast<unsigned long long>(clock_.ElapsedMilliseconds()),
                 text.c_str());
    // Flushed line by line, so a run that crashes keeps its events up to that point.
    std::fflush(events_);
}

namespace {
void WriteState(const std::string& path) {
    std::string reason;
    if (!WriteStateJson(path, &reason)) {
        std::fprintf(stderr, "velmora2-sim: cannot write %s: %s\n", path.c_str(), reason.c_str());
    }
}
} // namespace

int Runner::Run() {
    // Commands before the first frames or wait reach start-up.
    RunCommandsUntilTurn();
    const int code = WinMain(platform::GetModuleHandleA(nullptr), nullptr, "", platform::SW_SHOWDEFAULT);
    // The end of the script closes the window, so the program's end comes
    // after both: what the last commands delivered is in the state.
    if (!finalState_.empty() && stage_->WritesFiles()) {
        WriteState(finalState_);
    }
    Event("exit " + std::to_string(code));
    if (headless_ == nullptr) {
        return code;
    }
    const std::string alive = platform::headless::DescribeLiveObjects(platform::headless::CountLiveObjects());
    if (!alive.empty()) {
        std::fprintf(stderr, "velmora2-sim: still alive after the program ended: %s\n", alive.c_str());
    }
    if (headless_->MouseIsCaptured()) {
        std::fputs("velmora2-sim: the mouse is still captured after the program ended\n", stderr);
    }
    return code;
}

void Runner::Execute(const Command& c) {
    switch (c.op) {
    case Op::Step:
        stepMs_ = static_cast<std::uint64_t>(c.number);
        break;
    case Op::Calendar:
        clock_.SetCalendar(c.number);
        break;
    case Op::Log:
        if (stage_->WritesFiles()) {
            ResetLog();
        }
        break;
    case Op::Frames:
        turnsLeft_ = c.number;
        break;
    // Rounds up to whole turns so that at least the asked time passes: with a step of 20, a wait
    // of 50 gives (50 + 19) / 20 = 3 turns, or 60 ms.
    case Op::Wait:
        // A script cannot wait a moment with step 0: it would never end.
        turnsLeft_ = c.number == 0 ? 0
                                   : (c.number + static_cast<std::int64_t>(stepMs_) - 1) /
                                         static_cast<std::int64_t>(stepMs_);
        break;
    case Op::Press:
        stage_->HoldKey(c.key, true);
        break;
    case Op::Release:
        stage_->HoldKey(c.key, false);
        break;
    case Op::Tap:
        // Esc is posted as a key message, which needs the window; until that exists it is only
        // counted, and StartTurn posts it later.
        if (c.key == kEscapeKey && !platform::IsWindow(mainWindow)) {
            ++escapesBeforeStart_;
        } else if (c.key == kEscapeKey) {
            platform::PostMessageA(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
        } else {
            stage_->HoldKey(c.key, true);
            tapsPressed_.push_back(c.key);
        }
        break;
    case Op::Minimise:
        // State first, message second: the window is already minimised when the game handles
        // WM_ACTIVATE.
        platform::SetWindowDesktopState(mainWindow, true, false);
        platform::PostMessageA(mainWindow, platform::WM_ACTIVATE,
                               platform::MakeWParam(platform::WA_INACTIVE, 1), 0);
        break;
    case Op::Restore:
        platform::SetWindowDesktopState(mainWindow, false, true);
        platform::PostMessageA(mainWindow, platform::WM_ACTIVATE,
                               platform::MakeWParam(platform::WA_ACTIVE, 0), 0);
        break;
    case Op::Fail:
        platform::InjectFailure(c.name, static_cast<int>(c.number), c.code);
        break;
    case Op::Screenshot:
        if (stage_->WritesFiles()) {
            stage_->WriteScreenshot(c.name + ".png");
        }
        break;
    case Op::State:
        if (stage_->WritesFiles()) {
            WriteState(c.name + ".json");
        }
        break;
    case Op::Final:
        // Only the name is kept, a later one replacing it; Run writes the state once WinMain has
        // returned.
        finalState_ = c.name + ".json";
        break;
    }
}

// False means the script is used up with no turn pending. A command that sets zero turns falls
// straight through to the next one.
bool Runner::RunCommandsUntilTurn() {
    while (turnsLeft_ == 0) {
        if (next_ >= script_.commands.size()) {
            return false;
        }
        Execute(script_.commands[next_++]);
    }
    return true;
}

bool Runner::StartTurn() {
    // A tapped key was held for one frame; let it go now.
    for (int key : tapsToRelease_) {
        stage_->HoldKey(key, false);
    }
    tapsToRelease_.clear();
    if (!RunCommandsUntilTurn()) {
        return false;
    }
    // Esc tapped before start-up reaches the window with the first turn's messages.
    for (; escapesBeforeStart_ > 0 && platform::IsWindow(mainWindow); --escapesBeforeStart_) {
        platform::PostMessageA(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    }
    // tapsToRelease_ was cleared above, so the swap also empties tapsPressed_: keys tapped just
    // now stay held through this turn and are let go at the start of the next.
    tapsToRelease_.swap(tapsPressed_);
    --turnsLeft_;
    // The clock moves after the commands, which therefore act at the previous turn's time, and
    // before TurnStarted, which on the headless stage renders sound up to the new reading.
    clock_.AdvanceMilliseconds(stepMs_);
    stage_->TurnStarted(clock_);
    if (turnHook_ && headless_ != nullptr) {
        turnHook_(*headless_);
    }
    return true;
}

void Runner::EndScript() {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (platform::IsWindow(mainWindow)) {
        platform::PostMessageA(mainWindow, platform::WM_CLOSE, 0, 0);
    } else {
        platform::PostQuitMessage(0);
    }
}

void Runner::Pump(bool wait) {
    if (ended_) {
        // With the script over and nothing queued, no further turn would wake a waiting game, so
        // it is told to quit.
        if (wait && platform::QueuedMessageCount() == 0) {
            platform::PostQuitMessage(0);
        }
        return;
    }
    if (!wait && !frameGiven_) {
        frameGiven_ = true; // this turn's frame runs now
        return;
    }
    // A waiting game gets turns without frames until one of them queues a message, so waiting uses
    // up the script's turns too. Without wait, a call starts one turn at most.
    do {
        if (!StartTurn()) {
            EndScript();
            return;
        }
    } while (wait && platform::QueuedMessageCount() == 0);
    // Messages of the new turn go first; its frame runs once they are handled.
    frameGiven_ = !wait && platform::QueuedMessageCount() == 0;
}

} // namespace sim
