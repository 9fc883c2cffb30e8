#include "tests/scenario/x_desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;

namespace scenario {

pid_t Spawn(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env,
            const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        for (const auto& e : env) {
            putenv(const_cast<char*>(e.c_str()));
        }
        // In a sanitizer build: the desktop's own libraries (D-Bus, X) keep
        // allocations to the end; the game's leaks are checked by the sim runs.
        static char noLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";
        putenv(noLeakCheck);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

void Stop(pid_t pid) {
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
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) {
                continue;
            }
            const std::uint32_t want = bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x];
            const std::uint32_t got = shot.Pixel(sx, sy);
            bool ok = true;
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

bool XDesktop::Start(int width, int height) {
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
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    const auto n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n <= 0) {
        return false;
    }
    display_ = ":" + std::string(buffer, buffer + std::strcspn(buffer, "\n"));
    return true;
}

bool XDesktop::StartWindowManager() {
    // A window manager announces itself on the root window. One that ended or
    // stayed silent (seen once on a busy machine) is started afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        windowManager_ = Spawn({"openbox", "--sm-disable"}, "", {DisplayVariable()}, "/dev/null");
        for (int i = 0; i < 50; ++i) {
            if (XOutput("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) {
                return true;
            }
            if (WaitExit(windowManager_, 0ms) != -1) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        Stop(windowManager_);
        windowManager_ = -1;
    }
    return false;
}

XDesktop::~XDesktop() {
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
}

int XDesktop::X(const std::string& command) const {
    return std::system(("DISPLAY=" + display_ + " " + command + " >/dev/null 2>&1").c_str());
}

std::string XDesktop::XOutput(const std::string& command) const {
    std::string text;
    if (FILE* pipe = popen(("DISPLAY=" + display_ + " " + command + " 2>/dev/null").c_str(), "r")) {
        std::array<char, 256> buffer;
        while (std::fgets(buffer.data(), buffer.size(), pipe)) {
            text += buffer.data();
        }
        pclose(pipe);
    }
    return text;
}

Picture XDesktop::Screenshot(const std::string& path) const {
    if (X("import -window root '" + path + "'") != 0) {
        return {};
    }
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
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        std::string id = XOutput("xdotool search --onlyvisible --name '" + title + "'");
        if (!id.empty()) {
            return id.substr(0, id.find('\n'));
        }
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return "";
}

} // namespace scenario
