#include "tools/sim/session_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/services/problems.h"
#include "tools/sim/recording_file.h"

// The recorder stands in for the platform's clock and keyboard seams.
using namespace platform;

namespace sim {

namespace {

struct GameKey {
    int code;
    const char* name;
};
// The keys the game reads, by their names in a script.
constexpr GameKey kGameKeys[] = {
    {DIK_LEFT, "left"}, {DIK_RIGHT, "right"}, {DIK_UP, "up"},
    {DIK_DOWN, "down"}, {DIK_SPACE, "space"}, {DIK_RETURN, "enter"},
};

// Width of the count in a "frames" line: the runner takes up to 100000000.
constexpr int kCountWidth = 9;
constexpr std::uint64_t kMostFrames = 100'000'000;

// Appends to a fixed buffer; the frame loop allocates nothing.
class Lines {
  public:
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text_ + size_, sizeof text_ - size_, format, args);
        va_end(args);
        if (n > 0) {
            size_ = std::min(sizeof text_ - 1, size_ + static_cast<std::size_t>(n));
        }
    }
    const char* Text() const { return text_; }
    std::size_t Size() const { return size_; }

  private:
    char text_[512] = {};
    std::size_t size_ = 0;
};

} // namespace

std::unique_ptr<SessionRecorder> SessionRecorder::Create(const std::string& path, ClockSource& measured,
                                                         std::string* error, bool* taken) {
    if (taken) {
        *taken = false;
    }
    // Claimed before it is emptied: a recording another game is making stays whole.
    FileClaim::Outcome outcome = FileClaim::Outcome::Failed;
    std::string reason;
    std::optional<FileClaim> claim = FileClaim::Take(path, &outcome, &reason);
    if (claim && !EmptyRecordingFile(claim->Descriptor())) {
        reason = std::strerror(errno);
        claim.reset();
    }
    if (!claim) {
        if (taken) {
            *taken = outcome == FileClaim::Outcome::Taken;
        }
        if (error) {
            *error = "cannot write " + path + ": " + reason;
        }
        return nullptr;
    }
    return std::unique_ptr<SessionRecorder>(new SessionRecorder(std::move(*claim), path, measured));
}

SessionRecorder::SessionRecorder(FileClaim claim, std::string path, ClockSource& measured)
    : claim_(std::move(claim)), fd_(claim_->Descriptor()), path_(std::move(path)), measured_(measured) {}

SessionRecorder::~SessionRecorder() {
    Finish();
}

std::uint64_t SessionRecorder::MeasuredMilliseconds() {
    const std::int64_t frequency = measured_.PerformanceFrequency();
    const std::int64_t counts = measured_.PerformanceCounter();
    if (frequency <= 0) {
        return measured_.MultimediaMilliseconds(); // no counter: the coarser timer still moves
    }
    const std::int64_t us = (counts / frequency) * 1'000'000 + (counts % frequency) * 1'000'000 / frequency;
    return static_cast<std::uint64_t>(us - measuredStartUs_) / 1000;
}

void SessionRecorder::Start() {
    if (started_ || fd_ < 0) {
        return;
    }
    started_ = true;
    measuredStartUs_ = 0;
    const std::int64_t frequency = measured_.PerformanceFrequency();
    const std::int64_t counts = measured_.PerformanceCounter();
    if (frequency > 0) {
        measuredStartUs_ = (counts / frequency) * 1'000'000 + (counts % frequency) * 1'000'000 / frequency;
    }
    const std::int64_t calendar = measured_.CalendarSeconds();
    clock_.SetCalendar(calendar);
    Lines head;
    head.Add("final end\n"
             "# A session of velmora2 --record: replay it with velmora2-sim or velmora2 --replay.\n"
             "calendar %lld\n",
             static_cast<long long>(calendar));
    Write(head.Text(), head.Size());

    previousClock_ = &CurrentClockSource();
    SetClockSource(this);
    keyboard_ = &CurrentInputBackend();
    SetInputBackend(this);
    SetMessageLoopObserver(this);
}

void SessionRecorder::Finish() {
    if (fd_ < 0) {
        return;
    }
    if (started_) {
        CloseTurn();
        SetMessageLoopObserver(nullptr);
        SetInputBackend(keyboard_);
        SetClockSource(previousClock_);
    }
    claim_.reset();
    fd_ = -1;
}

std::int64_t SessionRecorder::CalendarSeconds() {
    if (!turn_.open || turn_.calendarRead) {
        return clock_.CalendarSeconds();
    }
    // The first reading of a frame decides the frame's calendar.
    turn_.calendarRead = true;
    const std::int64_t real = measured_.CalendarSeconds();
    if (real != clock_.CalendarSeconds()) {
        // The runner sets the calendar before the turn's step, which then
        // counts towards the calendar's whole seconds.
        turn_.calendarSet = true;
        turn_.calendar = real - static_cast<std::int64_t>(turn_.stepMs / 1000);
        clock_ = beforeTurn_;
        clock_.SetCalendar(turn_.calendar);
        clock_.AdvanceMilliseconds(turn_.stepMs);
    }
    return clock_.CalendarSeconds();
}

void SessionRecorder::ReadKeyboard(KeyboardState& keys) {
    keyboard_->ReadKeyboard(keys);
    if (!turn_.open) {
        return;
    }
    std::uint8_t bits = 0;
    for (std::size_t i = 0; i < std::size(kGameKeys); ++i) {
        if (keys[static_cast<std::size_t>(kGameKeys[i].code)] & 0x80) {
            bits = static_cast<std::uint8_t>(bits | (1u << i));
        }
    }
    turn_.keysRead = true;
    turn_.keys = bits;
}

void SessionRecorder::MouseCaptured(WindowHandle window, bool captured) {
    keyboard_->MouseCaptured(window, captured);
}

void SessionRecorder::Dispatching(const Message& message) {
    CloseTurn(); // messages come between frames
    const char* line = nullptr;
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
        line = "tap escape\n";
    } else if (message.message == WM_ACTIVATE) {
        const bool minimised = HighWord(message.wParam) != 0;
        if (minimised != minimised_) {
            minimised_ = minimised;
            line = minimised ? "minimise\n" : "restore\n";
        }
    }
    if (line != nullptr) {
        Write(line, std::strlen(line));
        framesOpen_ = false;
    }
}

void SessionRecorder::QueueFoundEmpty() {
    CloseTurn();
    OpenTurn();
}

void SessionRecorder::Waiting() {
    // The loop waits instead of running a frame: the time goes to the next one.
    if (turn_.open) {
        turn_ = Turn{};
        clock_ = beforeTurn_;
    }
}

void SessionRecorder::OpenTurn() {
    const std::uint64_t now = MeasuredMilliseconds();
    const std::uint64_t elapsed = clock_.ElapsedMilliseconds();
    turn_ = Turn{};
    turn_.open = true;
    // A frame that comes within the same millisecond reads the same clock: step 0.
    turn_.stepMs = now > elapsed ? now - elapsed : 0;
    beforeTurn_ = clock_;
    clock_.AdvanceMilliseconds(turn_.stepMs);
}

void SessionRecorder::CloseTurn() {
    if (!turn_.open) {
        return;
    }
    const Turn turn = turn_;
    turn_ = Turn{};
    Lines lines;
    if (turn.calendarSet) {
        lines.Add("calendar %lld\n", static_cast<long long>(turn.calendar));
    }
    if (turn.keysRead) {
        for (std::size_t i = 0; i < std::size(kGameKeys); ++i) {
            const bool now = (turn.keys >> i) & 1u;
            if (now != static_cast<bool>((held_ >> i) & 1u)) {
                lines.Add("%s %s\n", now ? "press" : "release", kGameKeys[i].name);
            }
        }
        held_ = turn.keys;
    } else {
        lines.Add("fail Poll\n"); // the keyboard was not read: no update in this frame
    }
    if (turn.stepMs != stepMs_) {
        stepMs_ = turn.stepMs;
        lines.Add("step %llu\n", static_cast<unsigned long long>(stepMs_));
    }
    if (lines.Size() == 0 && framesOpen_ && framesCount_ < kMostFrames) {
        ++framesCount_;
        char count[kCountWidth + 1];
        std::snprintf(count, sizeof count, "%-*llu", kCountWidth,
                      static_cast<unsigned long long>(framesCount_));
        if (!writeFailed_) {
            const std::int64_t n = WriteRecordingAt(fd_, count, kCountWidth, framesNumberAt_);
            if (n != kCountWidth) {
                WriteFailed(n < 0 ? errno : ENOSPC);
            }
        }
        return;
    }
    const std::int64_t linesEnd = fileSize_ + static_cast<std::int64_t>(lines.Size());
    lines.Add("frames %-*d\n", kCountWidth, 1);
    Write(lines.Text(), lines.Size());
    framesOpen_ = true;
    framesCount_ = 1;
    framesNumberAt_ = linesEnd + 7; // after "frames "
}

void SessionRecorder::WriteFailed(int error) {
    // A recording with a frame missing would replay another session: it stops
    // here, whole up to its last frame, and the game plays on.
    writeFailed_ = true;
    ReportWriteFailure("the recording", path_, error);
}

void SessionRecorder::Write(const char* text, std::size_t size) {
    if (fd_ < 0 || writeFailed_) {
        return;
    }
    // Writes at the end we keep ourselves: the count of the last line is
    // rewritten in place, so the file offset is never relied on.
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t n =
            WriteRecordingAt(fd_, text + done, size - done, fileSize_ + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Nothing written and no error: the disk had no room for the rest.
            WriteFailed(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    fileSize_ += static_cast<std::int64_t>(done);
}

} // namespace sim
