// Preloaded into the game by the uneven-frame-rate test: each present is held
// until 7 or 33 ms, in turn, after the previous one, on a display that says it
// refreshes 1000 times a second (so the game's own pacing never holds a frame
// longer) and with the game's sleeps on the thread that presents skipped.
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Rect;
struct DisplayMode { // SDL_DisplayMode's layout
    std::uint32_t format;
    int w, h;
    int refreshRate;
    void* driverData;
};

namespace {

std::atomic<bool> presenterKnown{false};
pthread_t presenter;

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

template <typename Fn> Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Holds the present that just happened until the frame's turn has come.
void Pace() {
    static std::int64_t last = 0;
    static unsigned count = 0;
    if (!presenterKnown.load()) {
        presenter = pthread_self();
        presenterKnown.store(true);
    }
    const std::int64_t due = last + (count++ % 2 == 0 ? 7'000'000 : 33'000'000);
    for (std::int64_t now = NowNs(); now < due; now = NowNs()) {
        const std::int64_t left = due - now;
        const timespec wait{static_cast<time_t>(left / 1'000'000'000),
                            static_cast<long>(left % 1'000'000'000)};
        nanosleep(&wait, nullptr);
    }
    last = NowNs();
}

} // namespace

// The display presents through a renderer or straight from the window's surface.
extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto real = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(renderer);
    Pace();
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real(window);
    Pace();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto real = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    Pace();
    return result;
}

int SDL_GetCurrentDisplayMode(int index, DisplayMode* mode) {
    static const auto real = Next<int (*)(int, DisplayMode*)>("SDL_GetCurrentDisplayMode");
    const int result = real(index, mode);
    if (result == 0) {
        mode->refreshRate = 1000;
    }
    return result;
}

void SDL_Delay(std::uint32_t ms) {
    static const auto real = Next<void (*)(std::uint32_t)>("SDL_Delay");
    if (presenterKnown.load() && pthread_equal(pthread_self(), presenter)) {
        return;
    }
    real(ms);
}
}
