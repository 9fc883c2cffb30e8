#pragma once
// Records a session as a scenario script that velmora2-sim replays frame for
// frame: the calendar at the start, each frame's clock advance, the six game
// keys as each frame read them, Esc key-downs, minimise and restore.
//
// While it records, the game's clocks are the scenario runner's virtual clock,
// moved once per frame by the time measured on the machine's clocks. So every
// reading within a frame (the millisecond clock, the seconds clock, the tick
// count) is the one the replay gives, whatever their real origins. The calendar
// reads the machine's own; where the runner's calendar would read another
// second, the script gets a `calendar` line that makes it agree.
//
// Every frame is written out (one write) as soon as the next turn of the loop
// begins, so a killed game loses at most the frame it was in, and the file is
// always a whole script.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/clock.h"
#include "platform/services/dinput.h"
#include "platform/services/file_claim.h"
#include "platform/services/window.h"

namespace sim {

class SessionRecorder final : public platform::ClockSource,
                              public platform::InputBackend,
                              public platform::MessageLoopObserver {
  public:
    // Claims and empties the script file; nullptr with `error` set when it
    // cannot be written, and `taken` set when another game is recording into
    // it (its recording is left alone). `measured` is where real time comes
    // from. A write that fails (a full disk) is said once through the
    // platform's problems, and the recording stops there.
    static std::unique_ptr<SessionRecorder> Create(const std::string& path, platform::ClockSource& measured,
                                                   std::string* error, bool* taken = nullptr);
    ~SessionRecorder() override;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Starts recording: writes the script's head, becomes the clock source,
    // reads the keys through the input backend installed now, watches the loop.
    void Start();
    // Writes the last frame, closes the file and puts back what Start replaced.
    void Finish();

    // ClockSource: the virtual clock of the recording.
    std::int64_t PerformanceFrequency() override { return clock_.PerformanceFrequency(); }
    std::int64_t PerformanceCounter() override { return clock_.PerformanceCounter(); }
    std::uint32_t MultimediaMilliseconds() override { return clock_.MultimediaMilliseconds(); }
    std::uint32_t TickCount() override { return clock_.TickCount(); }
    std::int64_t CalendarSeconds() override;

    // InputBackend: the keys come from the backend that was there before.
    void ReadKeyboard(platform::KeyboardState& keys) override;
    void MouseCaptured(platform::WindowHandle window, bool captured) override;

    // MessageLoopObserver
    void Dispatching(const platform::Message& message) override;
    void QueueFoundEmpty() override;
    void Waiting() override;

  private:
    SessionRecorder(platform::FileClaim claim, std::string path, platform::ClockSource& measured);

    std::uint64_t MeasuredMilliseconds();
    void OpenTurn();
    void CloseTurn();
    void Write(const char* text, std::size_t size);
    void WriteFailed(int error);

    struct Turn {
        bool open = false;
        std::uint64_t stepMs = 0;
        bool keysRead = false;
        std::uint8_t keys = 0; // one bit a game key
        bool calendarRead = false;
        bool calendarSet = false;
        std::int64_t calendar = 0;
    };

    std::optional<platform::FileClaim> claim_;
    int fd_;
    std::string path_;
    bool writeFailed_ = false;
    platform::ClockSource& measured_;
    platform::ClockSource* previousClock_ = nullptr;
    platform::InputBackend* keyboard_ = nullptr;
    bool started_ = false;
    std::int64_t measuredStartUs_ = 0;

    platform::VirtualClock clock_;      // what the game reads
    platform::VirtualClock beforeTurn_; // the clock before the open turn's step
    Turn turn_;
    std::uint8_t held_ = 0;     // keys held as the script has them
    std::uint64_t stepMs_ = 16; // the script's step
    bool minimised_ = false;

    // The last line written is "frames N" with N at this file offset, in a
    // field wide enough to count on in place.
    bool framesOpen_ = false;
    std::int64_t framesNumberAt_ = 0;
    std::uint64_t framesCount_ = 0;
    std::int64_t fileSize_ = 0;
};

} // namespace sim
