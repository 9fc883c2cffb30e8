// Preloaded into the game by the uneven-frame-rate test: the keyboard read
// that begins each frame is held until 7 or 33 ms, in turn, after the
// previous one, on a display that says it refreshes 1000 times a second (so
// the game's own pacing never holds a frame longer than a millisecond).
#include <dlfcn.h>
#include <time.h>

#include <cstdint>

namespace {

struct DisplayMode { // SDL_DisplayMode's layout
    std::uint32_t format;
    int w, h;
    int refreshRate;
    void* driverData;
};

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

template <typename Fn> Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

const std::uint8_t* SDL_GetKeyboardState(int* count) {
    static const auto real = Next<const std::uint8_t* (*)(int*)>("SDL_GetKeyboardState");
    static std::int64_t last = 0;
    static unsigned frames = 0;
    const std::int64_t due = last + (frames++ % 2 == 0 ? 7'000'000 : 33'000'000);
    for (std::int64_t now = NowNs(); now < due; now = NowNs()) {
        const std::int64_t left = due - now;
        const timespec wait{static_cast<time_t>(left / 1'000'000'000),
                            static_cast<long>(left % 1'000'000'000)};
        nanosleep(&wait, nullptr);
    }
    last = NowNs();
    return real(count);
}

int SDL_GetCurrentDisplayMode(int index, DisplayMode* mode) {
    static const auto real = Next<int (*)(int, DisplayMode*)>("SDL_GetCurrentDisplayMode");
    const int result = real(index, mode);
    if (result == 0) {
        mode->refreshRate = 1000;
    }
    return result;
}
}
