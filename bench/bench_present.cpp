// The flip's conversion of one 800 x 600 RGB565 frame against the floor, a
// memcpy of the frame, and against SDL's way: SDL_UpdateTexture from an
// RGB565 surface into a renderer that has no RGB565 textures, which converts
// with SDL_ConvertPixels. With a display (DISPLAY set) both also run into a
// streaming texture of the default renderer, upload included.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/pixels/frame_convert.h"
#include "platform/pixels/pixel_format.h"

using namespace platform;

namespace {

constexpr int kW = 800;
constexpr int kH = 600;

// A picture that is not one colour: every 16-bit value in turn.
const std::vector<std::uint16_t>& Frame() {
    static const std::vector<std::uint16_t> frame = [] {
        std::vector<std::uint16_t> f(kW * kH);
        for (std::size_t i = 0; i < f.size(); ++i) {
            f[i] = static_cast<std::uint16_t>(i * 7);
        }
        return f;
    }();
    return frame;
}

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<std::uint16_t> to(kW * kH);
    for (auto _ : state) {
        std::memcpy(to.data(), Frame().data(), to.size() * 2);
        benchmark::ClobberMemory();
    }
}

// What writing the converted frame costs at the least: filling 800 x 600
// 32-bit pixels with one value, and copying a 32-bit frame.
void BM_Frame32Fill(benchmark::State& state) {
    std::vector<std::uint32_t> to(kW * kH);
    for (auto _ : state) {
        std::memset(to.data(), 0x5A, to.size() * 4);
        benchmark::ClobberMemory();
    }
}

void BM_Frame32Memcpy(benchmark::State& state) {
    const std::vector<std::uint32_t> from(kW * kH, 0xFF123456u);
    std::vector<std::uint32_t> to(kW * kH);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * 4);
        benchmark::ClobberMemory();
    }
}

void BM_OurConversion(benchmark::State& state) {
    std::vector<std::uint32_t> to(kW * kH);
    FrameScaler scaler;
    scaler.Configure(kW, kH, Rect{0, 0, kW, kH}, TargetLayout::Xrgb8888);
    for (auto _ : state) {
        scaler.Draw(Frame().data(), kW, to.data(), kW * 4);
        benchmark::ClobberMemory();
    }
}

void BM_SdlConvertPixels(benchmark::State& state) {
    std::vector<std::uint32_t> to(kW * kH);
    for (auto _ : state) {
        SDL_ConvertPixels(kW, kH, SDL_PIXELFORMAT_RGB565, Frame().data(), kW * 2, SDL_PIXELFORMAT_ARGB8888,
                          to.data(), kW * 4);
        benchmark::ClobberMemory();
    }
}

// The window surface path on a 1280 x 1024 desktop: converted and scaled to 1280 x 960.
void BM_OurConversionScaled1280(benchmark::State& state) {
    std::vector<std::uint32_t> to(1280 * 1024);
    FrameScaler scaler;
    scaler.Configure(kW, kH, FitRect(kW, kH, 1280, 1024), TargetLayout::Xrgb8888);
    for (auto _ : state) {
        scaler.Draw(Frame().data(), kW, to.data(), 1280 * 4);
        benchmark::ClobberMemory();
    }
}

// Full screen on a 1920 x 1080 desktop: the picture is 1440 x 1080, a scale
// of 1.8. Ours scales sharp and even (nearest by the whole number that fits,
// then smoothly); the peer is plain nearest pixels, as the game scaled
// before: each screen row converted once and gathered, repeated rows copied.
void BM_OurSharpScaled1920x1080(benchmark::State& state) {
    std::vector<std::uint32_t> to(1920 * 1080);
    FrameScaler scaler;
    scaler.Configure(kW, kH, FitRect(kW, kH, 1920, 1080), TargetLayout::Xrgb8888);
    for (auto _ : state) {
        scaler.Draw(Frame().data(), kW, to.data(), 1920 * 4);
        benchmark::ClobberMemory();
    }
}

void BM_NearestScaled1920x1080(benchmark::State& state) {
    std::vector<std::uint32_t> to(1920 * 1080);
    const Rect place = FitRect(kW, kH, 1920, 1080);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns[static_cast<std::size_t>(x)] = (2 * x + 1) * kW / (2 * width);
    }
    std::vector<std::uint32_t> row(kW);
    for (auto _ : state) {
        int previous = -1;
        for (int y = 0; y < height; ++y) {
            std::uint32_t* out = to.data() + static_cast<std::size_t>(y + place.top) * 1920 + place.left;
            const int sourceY = (2 * y + 1) * kH / (2 * height);
            if (sourceY == previous) {
                std::memcpy(out, out - 1920, static_cast<std::size_t>(width) * 4);
                continue;
            }
            previous = sourceY;
            Rgb565ToTrueColourRow(row.data(), Frame().data() + sourceY * kW, kW, TargetLayout::Xrgb8888);
            for (int x = 0; x < width; ++x) {
                out[x] = row[static_cast<std::size_t>(columns[static_cast<std::size_t>(x)])];
            }
        }
        benchmark::ClobberMemory();
    }
}

// A 2560 x 1440 desktop: twice with nearest pixels, then smoothly to 1920 x 1440.
void BM_OurSharpScaled2560x1440(benchmark::State& state) {
    std::vector<std::uint32_t> to(2560 * 1440);
    FrameScaler scaler;
    scaler.Configure(kW, kH, FitRect(kW, kH, 2560, 1440), TargetLayout::Xrgb8888);
    for (auto _ : state) {
        scaler.Draw(Frame().data(), kW, to.data(), 2560 * 4);
        benchmark::ClobberMemory();
    }
}

// What every flip pays before drawing: finding the rows that changed (none here).
void BM_FindChangedRows(benchmark::State& state) {
    FrameChanges changes;
    changes.Update(Frame().data(), kW, kH, kW);
    for (auto _ : state) {
        benchmark::DoNotOptimize(changes.Update(Frame().data(), kW, kH, kW).size());
    }
}

// The same when the flip says which rows may differ: a cursor's 32 rows.
void BM_FindChangedRowsOfACursor(benchmark::State& state) {
    FrameChanges changes;
    std::vector<std::uint8_t> mayDiffer(kH, 0);
    std::fill(mayDiffer.begin() + 300, mayDiffer.begin() + 332, std::uint8_t{1});
    std::uint64_t serial = 1;
    changes.Update(platform::Frame{Frame().data(), kW, kH, kW, serial, nullptr});
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            changes.Update(platform::Frame{Frame().data(), kW, kH, kW, ++serial, mayDiffer.data()}).size());
    }
}

// A frame in play: the city's rows drawn again as they were, the plane's
// moved on; the changed columns found against the peer that finds only the
// rows, memcmp of each row said to differ.
struct PlayFrames {
    std::vector<std::uint16_t> frames[2];
    std::vector<std::uint8_t> mayDiffer = std::vector<std::uint8_t>(kH, 0);
    PlayFrames() {
        for (int i = 0; i < 2; ++i) {
            frames[i] = Frame();
            for (int y = 40; y < 70; ++y) {
                std::fill_n(frames[i].begin() + y * kW + 300 + 3 * i, 80, std::uint16_t{0xF800});
            }
        }
        std::fill(mayDiffer.begin() + 40, mayDiffer.begin() + 70, std::uint8_t{1});
        std::fill(mayDiffer.begin() + 100, mayDiffer.end(), std::uint8_t{1});
    }
};

void BM_FindChangesInPlay(benchmark::State& state) {
    const PlayFrames play;
    FrameChanges changes;
    std::uint64_t serial = 1;
    changes.Update(platform::Frame{play.frames[0].data(), kW, kH, kW, serial, nullptr});
    for (auto _ : state) {
        ++serial;
        const auto& frame = play.frames[serial % 2];
        benchmark::DoNotOptimize(
            changes.Update(platform::Frame{frame.data(), kW, kH, kW, serial, play.mayDiffer.data()}).size());
    }
}

void BM_MemcmpRowsInPlay(benchmark::State& state) {
    const PlayFrames play;
    std::uint64_t serial = 1;
    for (auto _ : state) {
        ++serial;
        const auto& frame = play.frames[serial % 2];
        const auto& before = play.frames[(serial + 1) % 2];
        int changed = 0;
        for (int y = 0; y < kH; ++y) {
            if (play.mayDiffer[y] != 0) {
                changed += std::memcmp(frame.data() + y * kW, before.data() + y * kW, kW * 2) != 0;
            }
        }
        benchmark::DoNotOptimize(changed);
    }
}

// A hidden window with the default renderer, when there is a display.
struct Renderer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    Renderer() {
        if (std::getenv("DISPLAY") == nullptr || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return;
        }
        window = SDL_CreateWindow("bench", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
        renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    }
    ~Renderer() {
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
    }
};

Renderer& TheRenderer() {
    static Renderer r;
    return r;
}

void BM_OurFlipIntoTexture(benchmark::State& state) {
    SDL_Renderer* renderer = TheRenderer().renderer;
    if (renderer == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    FrameScaler scaler;
    scaler.Configure(kW, kH, Rect{0, 0, kW, kH}, TargetLayout::Xrgb8888);
    for (auto _ : state) {
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(texture, nullptr, &pixels, &pitch);
        scaler.Draw(Frame().data(), kW, pixels, pitch);
        SDL_UnlockTexture(texture);
    }
    SDL_DestroyTexture(texture);
}

void BM_SdlUpdateTexture(benchmark::State& state) {
    SDL_Renderer* renderer = TheRenderer().renderer;
    if (renderer == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB565);
    std::memcpy(surface->pixels, Frame().data(), Frame().size() * 2);
    for (auto _ : state) {
        SDL_UpdateTexture(texture, nullptr, surface->pixels, surface->pitch);
    }
    SDL_FreeSurface(surface);
    SDL_DestroyTexture(texture);
}

} // namespace

BENCHMARK(BM_FrameMemcpy);
BENCHMARK(BM_Frame32Fill);
BENCHMARK(BM_Frame32Memcpy);
BENCHMARK(BM_OurConversion);
BENCHMARK(BM_SdlConvertPixels);
BENCHMARK(BM_OurConversionScaled1280);
BENCHMARK(BM_OurSharpScaled1920x1080);
BENCHMARK(BM_NearestScaled1920x1080);
BENCHMARK(BM_OurSharpScaled2560x1440);
BENCHMARK(BM_FindChangedRows);
BENCHMARK(BM_FindChangedRowsOfACursor);
BENCHMARK(BM_FindChangesInPlay);
BENCHMARK(BM_MemcmpRowsInPlay);
BENCHMARK(BM_OurFlipIntoTexture);
BENCHMARK(BM_SdlUpdateTexture);

BENCHMARK_MAIN();
