/*
 * Runs real programs on a private X display and judges what they show. XDesktop::Start writes the
 * cookie file, starts Xvfb and learns the display number; clients then get number and cookie
 * through their environment or as a prefix to a shell command, so Start must succeed before
 * anything else is used. Children are started by fork and followed by polling, and their exit
 * status can be collected only once. Screenshots come back as Pictures, and the comparison
 * functions turn them into the share of pixels that agree with a decoded bitmap. On destruction
 * the desktop ends its own processes and, after a failed test, prints the collected output files.
 */
#include "tests/scenario/x_desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace scenario {

// Returns as soon as the child is forked. A wrong folder or a program that cannot be run shows
// only later, as exit code 127 from WaitExit.
pid_t Spawn(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env,
            const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        // In a sanitizer build: the desktop's own libraries (D-Bus, X) keep
        // allocations to the end; the game's leaks are checked by the sim runs.
        static char noLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";
        // putenv keeps the pointer instead of copying, so these strings must last until execvp.
        // Entries of `env` are set afterwards and win over this one.
        putenv(noLeakCheck);
        for (const auto& e : env) {
            putenv(const_cast<char*>(e.c_str()));
        }
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // If the file cannot be opened, the child keeps writing to the parent's output.
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        // execvp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The body runs before the clock is checked, so a timeout of 0 still asks once; Stop relies on
    // that.
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A process ended by SIGKILL (9) gives 128 + 9 = 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

bool Running(pid_t pid) {
    // With WNOHANG waitid also returns 0 when nothing has ended. si_pid staying 0 is then the sign
    // of a live process, so the struct has to start zeroed. WNOWAIT leaves the exit status for
    // WaitExit.
    siginfo_t info{};
    return pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void Pause(std::chrono::milliseconds interval) {
    std::this_thread::sleep_for(interval);
}

void Stop(pid_t pid) {
    // A process that has already ended is collected here and gets no signal. After the kill, the
    // second wait collects it, so no zombie stays behind.
    if (pid > 0 && WaitExit(pid, 0ms) == -1) {
        kill(pid, SIGKILL);
        WaitExit(pid, 2000ms);
    }
}

double Match(const Picture& shot, const platform::DecodedBitmap& bitmap, int top, int bottom, int left,
             int right, int dx, int dy) {
    int same = 0, all = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            ++all;
            const int sx = x + dx, sy = y + dy;
            // Points outside the shot count in `all` but not in `same`, so a picture that is
            // partly off the shot scores lower. The area itself must lie inside the bitmap, as
            // only the shot's bounds are checked.
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) {
                continue;
            }
            const std::uint32_t want = bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x];
            const std::uint32_t got = shot.Pixel(sx, sy);
            bool ok = true;
            // A channel cut to 5 bits loses at most 7, as 255 becomes 248, so a difference of 8
            // still passes.
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((want >> shift) & 0xFF);
                const int b = static_cast<int>((got >> shift) & 0xFF);
                ok = ok && std::abs(a - b) <= 8;
            }
            same += ok;
        }
    }
    return all ? static_cast<double>(same) / all : 0.0;
}

double ScaledMatch(const Picture& shot, const platform::DecodedBitmap& bitmap, double scale, int left,
                   int top) {
    const int width = static_cast<int>(bitmap.width * scale),
              height = static_cast<int>(bitmap.height * scale);
    // A screen pixel shows the colours of the picture's pixels around its
    // place: between the least and the most of the two by two there.
    const auto around = [](double at, int size) {
        // Pixel centres lie at .5. At scale 0.75 the screen column 3 maps to 3.5 / 0.75 = 4.67,
        // less 0.5 is 4.17, so columns 4 and 5 are taken. The clamps keep both inside the picture
        // at its edges.
        const int first = std::clamp(static_cast<int>(std::floor(at - 0.5)), 0, size - 1);
        return std::pair{first, std::min(first + 1, size - 1)};
    };
    int same = 0, all = 0;
    // Testing every seventh point both ways keeps polling cheap: an 800 x 600 picture takes 114 x
    // 86 = 9804 points instead of 480000.
    for (int dy = 3; dy < height; dy += 7) {
        for (int dx = 3; dx < width; dx += 7) {
            ++all;
            const int sx = left + dx, sy = top + dy;
            // A window still too small loses these points from the share. `left` and `top` must
            // not be negative, since only the far edges are checked.
            if (sx >= shot.width || sy >= shot.height) {
                continue;
            }
            const auto [x0, x1] = around((dx + 0.5) / scale, bitmap.width);
            const auto [y0, y1] = around((dy + 0.5) / scale, bitmap.height);
            const std::uint32_t got = shot.Pixel(sx, sy);
            bool ok = true;
            for (int shift : {0, 8, 16}) {
                // Starting from the opposite ends lets the first of the four pixels set both
                // bounds. Each channel has its own range, which a blend of the four cannot leave.
                int least = 255, most = 0;
                for (const int y : {y0, y1}) {
                    for (const int x : {x0, x1}) {
                        const int v = static_cast<int>(
                            (bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x] >> shift) & 0xFF);
                        least = std::min(least, v);
                        most = std::max(most, v);
                    }
                }
                const int v = static_cast<int>((got >> shift) & 0xFF);
                ok = ok && v >= least - 8 && v <= most + 8;
            }
            same += ok;
        }
    }
    return all ? static_cast<double>(same) / all : 0.0;
}

// Samples every fourth pixel both ways over the full height and accepts only exact 0. Columns 0 to
// 196 of a shot 450 high give 49 x 113 points. With no points the share is 0.0, so an empty shot
// never passes as black.
double BlackShare(const Picture& shot, int left, int right) {
    int black = 0, all = 0;
    for (int y = 0; y < shot.height; y += 4) {
        for (int x = left; x < right && x < shot.width; x += 4) {
            ++all;
            black += shot.Pixel(x, y) == 0;
        }
    }
    return all ? static_cast<double>(black) / all : 0.0;
}

// Reads only what was added to the log since the last call and returns the running total. A log
// that does not exist yet reads as empty text and leaves the total as it was.
int FrameCounter::Frames() {
    static const std::string kUpdateLine =
        "\xCF\xE5\xF0\xE5\xEC\xE5\xF9\xE5\xED\xE8\xE5 \xE8\xE3\xF0\xEE\xEA\xE0";
    std::ifstream in(log_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto end = text.rfind('\n'); // whole lines only
    if (end == std::string::npos) {
        return frames_;
    }
    for (auto at = text.find(kUpdateLine); at != std::string::npos && at < end;
         at = text.find(kUpdateLine, at + 1)) {
        ++frames_;
    }
    // A half-written last line stays unread: after "A\nB" the position moves on by 2, and B is
    // read again from its start once its line is complete. Without this a line split between two
    // calls would be missed.
    read_ += end + 1;
    return frames_;
}

namespace {

// 128 random bits as hex, from the kernel.
std::string NewCookie() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[16] = {};
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // An empty cookie makes WriteCookieFile fail, so a server is never started on a cookie of zero
    // bytes.
    if (!random) {
        return "";
    }
    std::string hex;
    for (unsigned char b : bytes) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// Writes an authority file holding `cookie` for every display: the server's
// number is known only once it runs, and the one server that takes the
// cookie is ours. Run without a shell: the path goes to xauth as it is.
bool WriteCookieFile(const std::filesystem::path& file, const std::string& cookie,
                     const std::string& output) {
    // Family "wild" (ffff), no address, no display number, MIT-MAGIC-COOKIE-1.
    // The line waits in the pipe, so an xauth that never starts cannot make
    // the write fail.
    const std::string line = "ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 " + cookie + "\n";
    int fds[2];
    if (cookie.empty() || pipe(fds) != 0) {
        return false;
    }
    // The line is 95 bytes, far less than a pipe holds, so the write finishes before there is a
    // reader.
    const bool written = write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Closed before the fork, so that the child inherits no write end and xauth sees the end of
    // its input after this one line.
    close(fds[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execlp("xauth", "xauth", "-q", "-f", file.c_str(), "nmerge", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    return written && WaitExit(pid, 30000ms) == 0;
}

// Makes `text` one word for the shell. Inside single quotes only the quote itself is special, so
// it closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

bool XDesktop::Start(const std::filesystem::path& folder, int width, int height) {
    folder_ = folder;
    cookie_ = folder / "xauthority";
    const std::string log = (folder / "xvfb.txt").string();
    // Listed before anything can fail, so that a failed start is part of the report too.
    outputs_.push_back(log);
    // Readable by this user only, as xauth would make it.
    std::filesystem::remove(cookie_);
    // With the old file removed, O_EXCL makes sure the file is newly created with mode 0600 before
    // the cookie goes into it.
    close(open(cookie_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!WriteCookieFile(cookie_, NewCookie(), log)) {
        return false;
    }
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    xvfb_ = fork();
    if (xvfb_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Appends, because xauth may already have written its messages to the same log.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", cookie_.c_str(), "-screen", "0",
               screen.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While this process held a write end, the read below would never see the end of the pipe if
    // Xvfb died before answering.
    close(fds[1]);
    // Xvfb writes the number and the newline apart and gives up when the pipe
    // is closed between the two: read up to the newline.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    // A last character other than the newline means that Xvfb closed the pipe early, so the number
    // may be cut short. A full answer such as "99" and a newline becomes display ":99".
    if (c != '\n' || number.empty()) {
        return false;
    }
    display_ = ":" + number;
    return true;
}

bool XDesktop::StartWindowManager() {
    // A window manager announces itself on the root window. One that ended or
    // stayed silent (seen once on a busy machine) is started afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Spawn empties its output file, so each attempt gets its own and the earlier ones stay
        // readable in the report.
        windowManager_ = Spawn({"openbox", "--sm-disable"}, "", {},
                               (folder_ / ("openbox-" + std::to_string(attempt) + ".txt")).string());
        // The wait also ends when openbox has exited, which saves the rest of the 30 seconds; the
        // property is therefore asked for once more to tell success from an early end.
        if (WaitUntil(
                [&] {
                    return XOutput("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                               std::string::npos ||
                           WaitExit(windowManager_, 0ms) != -1;
                },
                30000ms) &&
            XOutput("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) {
            return true;
        }
        Stop(windowManager_);
        windowManager_ = -1;
    }
    return false;
}

XDesktop::~XDesktop() {
    // The window manager goes first, as it is a client of the server. SIGTERM gives each process 3
    // seconds to clean up before it is killed. Programs started with Spawn are not ended here;
    // whoever started them has to do it.
    if (windowManager_ > 0) {
        kill(windowManager_, SIGTERM);
        if (WaitExit(windowManager_, 3000ms) == -1) {
            Stop(windowManager_);
        }
    }
    if (xvfb_ > 0) {
        kill(xvfb_, SIGTERM);
        if (WaitExit(xvfb_, 3000ms) == -1) {
            Stop(xvfb_);
        }
    }
    if (::testing::Test::HasFailure()) {
        for (const auto& file : outputs_) {
            std::ifstream in(file, std::ios::binary);
            std::cerr << "---- " << file << "\n"
                      << std::string((std::istreambuf_iterator<char>(in)), {}) << "\n";
        }
    }
}

std::vector<std::string> XDesktop::ClientEnvironment() const {
    return {"DISPLAY=" + display_, "XAUTHORITY=" + cookie_.string()};
}

pid_t XDesktop::Spawn(const std::vector<std::string>& args, const std::string& cwd,
                      std::vector<std::string> env, const std::string& output) {
    // Added after the caller's entries, so this desktop's display and cookie win over any given in
    // `env`.
    for (auto& e : ClientEnvironment()) {
        env.push_back(std::move(e));
    }
    outputs_.push_back(output);
    // The qualifier is needed: a plain Spawn would find this method again and recurse without end.
    return scenario::Spawn(args, cwd, env, output);
}

std::string XDesktop::ShellPrefix() const {
    return "DISPLAY=" + display_ + " XAUTHORITY=" + Quoted(cookie_.string()) + " ";
}

// The result is the status of std::system, where an exit code of 1 arrives as 256, so compare it
// with 0 only. The command reaches the shell unchanged, and callers must quote paths themselves.
int XDesktop::X(const std::string& command) const {
    return std::system((ShellPrefix() + command + " >/dev/null 2>&1").c_str());
}

// Errors are dropped and a command that cannot run gives "", so callers look for the text they
// expect.
std::string XDesktop::XOutput(const std::string& command) const {
    std::string text;
    if (FILE* pipe = popen((ShellPrefix() + command + " 2>/dev/null").c_str(), "r")) {
        std::array<char, 256> buffer;
        while (std::fgets(buffer.data(), buffer.size(), pipe)) {
            text += buffer.data();
        }
        pclose(pipe);
    }
    return text;
}

Picture XDesktop::Screenshot(const std::string& path) const {
    if (X("import -window root " + Quoted(path)) != 0) {
        return {};
    }
    // SimRun wants folder and bare name apart: "/runs/full.png" becomes "/runs" and "full". The
    // path must end in a four-character extension.
    const auto slash = path.rfind('/');
    SimRun files;
    files.folder = path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    name.resize(name.size() - 4); // ".png"
    try {
        return files.Screenshot(name);
    } catch (const std::exception&) {
        return {};
    }
}

std::string XDesktop::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const {
    std::string id;
    // The search may print several ids, one to a line, and the first is returned. After a timeout
    // `id` is empty and stays so.
    WaitUntil([&] { return !(id = XOutput("xdotool search --onlyvisible --name " + Quoted(title))).empty(); },
              timeout);
    return id.substr(0, id.find('\n'));
}

int CursorRow(const Picture& shot, const platform::DecodedBitmap& title) {
    int found = 0;
    // Higher than any share, so row 0 is always taken first; on a tie the upper row stays. A shot
    // without a cursor therefore still yields a row.
    double lowest = 2.0;
    for (int r = 0; r < 4; ++r) {
        // The rows start at 233, 280, 327 and 374.
        const int top = 233 + 47 * r;
        const double match = Match(shot, title, top, top + 20, 20, 60);
        if (match < lowest) {
            lowest = match;
            found = r;
        }
    }
    return found;
}

} // namespace scenario
