#pragma once
// A private X server (Xvfb, on a display number it picks itself, open only to
// clients holding its cookie), optionally with a window manager, for tests
// that run the real program; and the processes, screenshots and picture
// comparisons those tests need.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pixels/bmp_decoder.h"
#include "tests/scenario/sim_run.h"

namespace scenario {

// Starts `args` in `cwd` with `env` added to the environment, standard output
// and error going to the file `output`.
pid_t Spawn(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env,
            const std::string& output);
// Waits for the process to end: its exit code (128 + signal when killed), or
// -1 when it is still running after `timeout`.
int WaitExit(pid_t pid, std::chrono::milliseconds timeout);
// True while the process has not ended; one that ended is left for WaitExit.
bool Running(pid_t pid);
// Ends a process that is still running.
void Stop(pid_t pid);
// Polls `condition` every `interval` until it holds or `timeout` has passed.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(100));
void Pause(std::chrono::milliseconds interval);

// Share of the pixels in rows [top, bottom) and columns [left, right) of the
// shot that show the bitmap's colour as a 16-bit display would (each channel
// within the truncation error). The bitmap's pixel (x, y) is compared with
// the shot's (x + dx, y + dy).
double Match(const Picture& shot, const platform::DecodedBitmap& bitmap, int top, int bottom, int left = 0,
             int right = 800, int dx = 0, int dy = 0);

// Share of a grid of points of the shot, inside the bitmap scaled by `scale`
// with its top-left corner at (left, top), that show the bitmap's pixel there
// (a scaled pixel may show any colour of the two by two around its place).
double ScaledMatch(const Picture& shot, const platform::DecodedBitmap& bitmap, double scale, int left,
                   int top);
// Share of the columns [left, right) of the shot that are black.
double BlackShare(const Picture& shot, int left, int right);

// The title menu's row (0 to 3) that its cursor (40 x 20 at x 20) stands on in
// the shot: the row that differs most from the bare title picture.
int CursorRow(const Picture& shot, const platform::DecodedBitmap& title);

// The frames of a game run with --log that have read the keyboard: each
// writes "Перемещение игрока" to its log.
class FrameCounter {
  public:
    FrameCounter() = default;
    explicit FrameCounter(std::filesystem::path log) : log_(std::move(log)) {}
    int Frames();
    // Waits until `frames` more frames have read the keyboard while `running`
    // holds, however slow the machine (at most a minute); false when they did not.
    template <typename Running> bool WaitFrames(int frames, Running running);

  private:
    std::filesystem::path log_;
    std::size_t read_ = 0;
    int frames_ = 0;
};

class XDesktop {
  public:
    // An X screen of width x height whose cookie, Xvfb's messages and those
    // of the window manager go into `folder`; false when Xvfb did not start.
    bool Start(const std::filesystem::path& folder, int width = 800, int height = 600);
    // Runs openbox on the display and waits until it manages windows.
    bool StartWindowManager();
    // Prints what Xvfb, the window manager and the programs started with
    // Spawn wrote when the test failed.
    ~XDesktop();

    const std::string& Display() const { return display_; }
    // The file with the cookie the server accepts.
    const std::filesystem::path& Cookie() const { return cookie_; }
    // DISPLAY and XAUTHORITY for a client of this desktop.
    std::vector<std::string> ClientEnvironment() const;
    // Starts a program as a client of the desktop (see scenario::Spawn); its
    // output is part of the failure report.
    pid_t Spawn(const std::vector<std::string>& args, const std::string& cwd, std::vector<std::string> env,
                const std::string& output);
    // Runs a shell command as a client of the desktop; its exit status, output dropped.
    int X(const std::string& command) const;
    // The same, returning what the command printed.
    std::string XOutput(const std::string& command) const;
    // Saves the whole screen as PNG `path` and reads it back.
    Picture Screenshot(const std::string& path) const;
    // Waits until a visible window with `title` exists; its X id, or "".
    std::string WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const;

  private:
    std::string ShellPrefix() const;

    std::filesystem::path folder_, cookie_;
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t windowManager_ = -1;
    std::vector<std::string> outputs_; // files to show when the test fails
};

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout, std::chrono::milliseconds interval) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        Pause(interval);
    }
    return true;
}

template <typename Running> bool FrameCounter::WaitFrames(int frames, Running running) {
    const int until = Frames() + frames;
    return WaitUntil([&] { return Frames() >= until || !running(); }, std::chrono::seconds(60),
                     std::chrono::milliseconds(10)) &&
           Frames() >= until;
}

} // namespace scenario
