// Preloaded into a program that shows frames with SDL (the game or the plain
// SDL program), it notes when the first real frame reached the screen and
// how much processor time the process had used by then, and the frames and
// processor time over a window of seconds after it. A frame is a call of
// SDL_RenderPresent or SDL_GetWindowSurface (which the game's flip asks for
// once a frame, also when nothing on the screen changed and nothing is sent).
//
//   PRESENT_PROBE_OUT=FILE      where the two result lines go
//   PRESENT_PROBE_SKIP=N        presents before the first real frame (a black one at start)
//   PRESENT_PROBE_WINDOW=A,B    the window, in seconds after the first frame
//
// FILE gets "first REALTIME_NS CPU_NS" (the wall clock, to compare with the
// time the program was started), "second CPU_NS" (the processor time used by
// one second after the first frame) and "window FRAMES WALL_NS CPU_NS".
#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::int64_t Monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t Realtime() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Probe {
    const char* out = std::getenv("PRESENT_PROBE_OUT");
    long skip = std::getenv("PRESENT_PROBE_SKIP") ? std::atol(std::getenv("PRESENT_PROBE_SKIP")) : 0;
    double from = 2.0;
    double to = 7.0;
    long presents = 0;
    long frames = 0;
    std::int64_t first = -1;
    std::int64_t windowStart = -1;
    std::int64_t windowCpu = 0;
    long windowFrames = 0;
    bool done = false;
    bool second = false;

    Probe() {
        if (const char* w = std::getenv("PRESENT_PROBE_WINDOW")) {
            std::sscanf(w, "%lf,%lf", &from, &to);
        }
    }

    void Write(const char* line) const {
        if (out == nullptr) {
            return;
        }
        if (std::FILE* f = std::fopen(out, "a")) {
            std::fputs(line, f);
            std::fclose(f);
        }
    }

    void Shown() {
        ++presents;
        if (presents <= skip || first >= 0) {
            return;
        }
        first = Monotonic();
        char line[160];
        std::snprintf(line, sizeof line, "first %lld %lld\n", static_cast<long long>(Realtime()),
                      static_cast<long long>(ProcessCpu()));
        Write(line);
    }

    void Frame() {
        ++frames;
        if (first < 0 || done) {
            return;
        }
        const std::int64_t now = Monotonic();
        char line[160];
        const double since = static_cast<double>(now - first) / 1e9;
        if (!second && since >= 1.0) {
            second = true;
            std::snprintf(line, sizeof line, "second %lld\n", static_cast<long long>(ProcessCpu()));
            Write(line);
        }
        if (windowStart < 0 && since >= from) {
            windowStart = now;
            windowCpu = ProcessCpu();
            windowFrames = frames;
        } else if (windowStart >= 0 && since >= to) {
            std::snprintf(line, sizeof line, "window %ld %lld %lld\n", frames - windowFrames,
                          static_cast<long long>(now - windowStart),
                          static_cast<long long>(ProcessCpu() - windowCpu));
            Write(line);
            done = true;
        }
    }
};

Probe& TheProbe() {
    static Probe probe;
    return probe;
}

template <class F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void SDL_RenderPresent(void* renderer) {
    static auto real = Next<void (*)(void*)>("SDL_RenderPresent");
    real(renderer);
    TheProbe().Shown();
    TheProbe().Frame();
}

void* SDL_GetWindowSurface(void* window) {
    static auto real = Next<void* (*)(void*)>("SDL_GetWindowSurface");
    TheProbe().Frame();
    return real(window);
}

int SDL_UpdateWindowSurface(void* window) {
    static auto real = Next<int (*)(void*)>("SDL_UpdateWindowSurface");
    const int result = real(window);
    TheProbe().Shown();
    return result;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static auto real = Next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    TheProbe().Shown();
    return result;
}
}
