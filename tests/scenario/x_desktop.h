#pragma once
// A private X server (Xvfb, on a display number it picks itself), optionally
// with a window manager, for tests that run the real program; and the
// processes, screenshots and picture comparisons those tests need.
#include <sys/types.h>

#include <chrono>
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
// Ends a process that is still running.
void Stop(pid_t pid);

// Share of the pixels in rows [top, bottom) and columns [left, right) of the
// shot that show the bitmap's colour as a 16-bit display would (each channel
// within the truncation error). The bitmap's pixel (x, y) is compared with
// the shot's (x + dx, y + dy).
double Match(const Picture& shot, const platform::DecodedBitmap& bitmap, int top, int bottom, int left = 0,
             int right = 800, int dx = 0, int dy = 0);

class XDesktop {
  public:
    // An X screen of width x height; false when Xvfb did not start.
    bool Start(int width = 800, int height = 600);
    // Runs openbox on the display and waits until it manages windows.
    bool StartWindowManager();
    ~XDesktop();

    const std::string& Display() const { return display_; }
    std::string DisplayVariable() const { return "DISPLAY=" + display_; }
    // Runs a shell command with DISPLAY set; its exit status, output dropped.
    int X(const std::string& command) const;
    // The same, returning what the command printed.
    std::string XOutput(const std::string& command) const;
    // Saves the whole screen as PNG `path` and reads it back.
    Picture Screenshot(const std::string& path) const;
    // Waits until a visible window with `title` exists; its X id, or "".
    std::string WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const;

  private:
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t windowManager_ = -1;
};

} // namespace scenario
