// The display's keyed blits against SDL's on the same pictures and key, and
// against the floor: one memcpy of a whole 800 x 600 x 2-byte frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pixels/bmp_decoder.h"
#include "platform/pixels/pixel_format.h"
#include "platform/services/ddraw.h"
#include "platform/services/window.h"

using namespace platform;

namespace {

// Magenta in RGB565: red 31 << 11 is 0xF800, green is 0 and blue 31 is 0x001F.
constexpr std::uint16_t kKey = 0xF81F;

// These values index kFiles, Pictures() and the surfaces arrays of both display types, so the
// order here and in kFiles must stay the same. PICTURE_COUNT has to remain last, as it sizes the
// arrays.
enum Picture { BACKGROUND, GROUND, PLANE, BOMB, BRICK, EXPLODE, TITLE, CURSOR, PICTURE_COUNT };
const char* const kFiles[PICTURE_COUNT] = {
    "DATA/LEVEL1/FonGame1.bmp", "DATA/BASIC/ground.bmp",  "DATA/BASIC/Plane2.bmp", "DATA/BASIC/bomba.bmp",
    "DATA/BASIC/brick.bmp",     "DATA/BASIC/explode.bmp", "DATA/BASIC/Title.bmp",  "DATA/BASIC/Bomb.bmp"};

// One blit: the part of the picture to copy and the screen position of its top left corner, which
// may be negative.
struct Draw {
    Picture picture;
    Rect source;
    std::int32_t x, y;
};

// Frames lie side by side in one strip, and right and bottom are exclusive. Plane frame 7 at 80 x
// 25 gives the source 560, 0, 640, 25.
Draw Sprite(Picture p, std::int32_t frame, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) {
    return Draw{p, Rect{frame * w, 0, (frame + 1) * w, h}, x, y};
}

// Background, ground, plane, bomb, a full level-5 city and four explosions, two of them over an edge.
std::vector<Draw> PlayFrame() {
    // The list is drawn in order, so it runs from back to front.
    std::vector<Draw> d = {Sprite(BACKGROUND, 0, 800, 600, 0, 0), Sprite(GROUND, 0, 800, 20, 0, 580),
                           Sprite(PLANE, 7, 80, 25, 300, 60), Sprite(BOMB, 0, 30, 30, 325, 220)};
    // The fullest city level 5 can build: every tower six bricks high (rows 6 to 11).
    for (int col = 0; col < 20; ++col) {
        // Row 6 starts at y = 340 and row 11 at y = 540, so the lowest brick ends at 580, where
        // the ground begins. With 20 columns this adds 120 blits to the frame.
        for (int row = 6; row < 12; ++row) {
            d.push_back(Sprite(BRICK, 0, 40, 40, 40 * col, 40 * row + 100));
        }
    }
    d.push_back(Sprite(EXPLODE, 5, 100, 100, 200, 300));
    d.push_back(Sprite(EXPLODE, 12, 100, 100, 450, 200));
    // At x = -40 the left 40 columns are cut off and 60 remain. The next one, at y = 540, reaches
    // 640 and loses its bottom 40 rows.
    d.push_back(Sprite(EXPLODE, 18, 100, 100, -40, 380));
    d.push_back(Sprite(EXPLODE, 9, 100, 100, 560, 540));
    return d;
}

// The title screen: the plane under the title picture, the menu cursor on top.
std::vector<Draw> TitleFrame() {
    // The plane spans x from -80 to 0, just outside the left edge, so none of its pixels can show;
    // it stands for a sprite that is clipped away entirely.
    return {Sprite(PLANE, 3, 80, 25, -80, 0), Sprite(TITLE, 0, 800, 600, 0, 0),
            Sprite(CURSOR, 4, 40, 20, 20, 230)};
}

// The files are decoded on the first call and kept for the whole run. Both display types read them
// in their constructors, so decoding stays out of the timed loops.
std::vector<DecodedBitmap>& Pictures() {
    static std::vector<DecodedBitmap> pictures = [] {
        std::vector<DecodedBitmap> all;
        for (const char* f : kFiles) {
            const std::string path = std::string(VELMORA2_RUN_DIR) + "/" + f;
            auto p = LoadBmpFile(path.c_str());
            if (!p) {
                std::fprintf(stderr, "%s is missing: build the assets target first\n", path.c_str());
                // Going on without the picture would shift all later ones away from their Picture
                // index.
                std::exit(1);
            }
            all.push_back(std::move(*p));
        }
        return all;
    }();
    return pictures;
}

// The window exists only to own the display, so every message gets the default handling.
std::int64_t QuietProc(WindowHandle w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Our display with every picture in an off-screen surface keyed with magenta.
struct OurDisplay {
    DirectDraw* dd = nullptr;
    DirectDrawSurface* primary = nullptr;
    DirectDrawSurface* back = nullptr;
    DirectDrawSurface* surfaces[PICTURE_COUNT] = {};

    OurDisplay() {
        WindowClass wc;
        wc.procedure = QuietProc;
        wc.className = "bench";
        RegisterClassA(wc);
        WindowHandle window = CreateWindowExA(0, "bench", "bench", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                              nullptr, nullptr);
        DirectDrawCreateEx(&dd);
        // Exclusive full-screen access comes before the mode change, and the mode before the
        // surfaces, which take their pixel format from it.
        dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        dd->SetDisplayMode(800, 600, 16, 0, 0);
        SurfaceDesc chain;
        chain.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        chain.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        // One back buffer is attached to the primary surface and fetched below. Draw writes to it
        // and does not flip, so showing the frame is not part of the measurement.
        chain.backBufferCount = 1;
        dd->CreateSurface(chain, &primary);
        primary->GetAttachedSurface(SurfaceCaps{DDSCAPS_BACKBUFFER}, &back);
        for (int i = 0; i < PICTURE_COUNT; ++i) {
            const DecodedBitmap& p = Pictures()[i];
            SurfaceDesc desc;
            // No pixel format is given, so the surface follows the 16-bit display mode; the fill
            // loop below writes two bytes per pixel on that basis.
            desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            desc.caps.caps = DDSCAPS_OFFSCREENPLAIN;
            desc.width = p.width;
            desc.height = p.height;
            dd->CreateSurface(desc, &surfaces[i]);
            SurfaceDesc locked;
            surfaces[i]->Lock(nullptr, &locked, 0);
            for (int y = 0; y < p.height; ++y) {
                // The pitch is in bytes and may exceed width * 2, so the row address is worked out
                // on a byte pointer before the cast.
                auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(locked.memory) +
                                                             y * locked.pitch);
                for (int x = 0; x < p.width; ++x) {
                    row[x] = XrgbToRgb565(p.pixels[static_cast<std::size_t>(y) * p.width + x]);
                }
            }
            surfaces[i]->Unlock(nullptr);
            // Low and high ends are equal, so exactly one colour is transparent. Draw applies this
            // source key through DDBLT_KEYSRC.
            ColorKey key{kKey, kKey};
            surfaces[i]->SetColorKey(DDCKEY_SRCBLT, &key);
        }
    }
    ~OurDisplay() { dd->Release(); }

    // Inside the class the name Draw means this method, so the struct has to be written ::Draw.
    void Draw(const std::vector<::Draw>& frame) {
        for (const ::Draw& d : frame) {
            // The destination has the size of the source, so the blit does not stretch.
            Rect dest{d.x, d.y, d.x + (d.source.right - d.source.left),
                      d.y + (d.source.bottom - d.source.top)};
            back->Blt(&dest, surfaces[d.picture], &d.source, DDBLT_WAIT | DDBLT_KEYSRC);
        }
    }
};

// SDL surfaces holding the same pictures and key.
struct SdlPictures {
    SDL_Surface* screen = nullptr;
    SDL_Surface* surfaces[PICTURE_COUNT] = {};

    explicit SdlPictures(bool rle) {
        // The same 16-bit format as the pictures, so SDL has no pixels to convert while blitting.
        screen = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 16, SDL_PIXELFORMAT_RGB565);
        for (int i = 0; i < PICTURE_COUNT; ++i) {
            const DecodedBitmap& p = Pictures()[i];
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 16, SDL_PIXELFORMAT_RGB565);
            for (int y = 0; y < p.height; ++y) {
                auto* row =
                    reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < p.width; ++x) {
                    row[x] = XrgbToRgb565(p.pixels[static_cast<std::size_t>(y) * p.width + x]);
                }
            }
            SDL_SetColorKey(s, SDL_TRUE, kKey);
            // Switched on only after the pixels are written, because an RLE surface must be locked
            // before its pixels are touched.
            if (rle) {
                SDL_SetSurfaceRLE(s, 1);
            }
            surfaces[i] = s;
        }
        // RLE encoding happens on the first blit; do it outside the measurement.
        Draw(PlayFrame());
        // Together the two frames use all eight pictures, so no surface is left with its first
        // blit inside the timed loop.
        Draw(TitleFrame());
    }
    ~SdlPictures() {
        for (SDL_Surface* s : surfaces) {
            SDL_FreeSurface(s);
        }
        SDL_FreeSurface(screen);
    }

    void Draw(const std::vector<::Draw>& frame) {
        for (const ::Draw& d : frame) {
            // SDL wants width and height where Rect holds edges: 560, 0, 640, 25 becomes 560, 0,
            // 80, 25.
            SDL_Rect src{d.source.left, d.source.top, d.source.right - d.source.left,
                         d.source.bottom - d.source.top};
            // Built anew for each blit, since SDL_BlitSurface writes the clipped rectangle back
            // into it.
            SDL_Rect dst{d.x, d.y, src.w, src.h};
            SDL_BlitSurface(surfaces[d.picture], &src, screen, &dst);
        }
    }
};

// The display and the draw list are made before the loop, so only the blits are timed. The library
// may call a benchmark several times to settle its iteration count, and each call repeats this
// set-up.
void Ours(benchmark::State& state, std::vector<Draw> (*frame)()) {
    OurDisplay display;
    const std::vector<Draw> draws = frame();
    for (auto _ : state) {
        display.Draw(draws);
        // Makes the compiler treat the written pixels as observed, so it cannot drop or merge the
        // passes.
        benchmark::ClobberMemory();
    }
}

void Sdl(benchmark::State& state, std::vector<Draw> (*frame)(), bool rle) {
    SdlPictures pictures(rle);
    const std::vector<Draw> draws = frame();
    for (auto _ : state) {
        pictures.Draw(draws);
        benchmark::ClobberMemory();
    }
}

// BENCHMARK takes a function with only the state as parameter, so these wrappers fix the frame and
// the RLE choice.
void BM_PlayFrame_Ours(benchmark::State& state) {
    Ours(state, PlayFrame);
}
void BM_PlayFrame_SdlPlain(benchmark::State& state) {
    Sdl(state, PlayFrame, false);
}
void BM_PlayFrame_SdlRle(benchmark::State& state) {
    Sdl(state, PlayFrame, true);
}
void BM_TitleFrame_Ours(benchmark::State& state) {
    Ours(state, TitleFrame);
}
void BM_TitleFrame_SdlPlain(benchmark::State& state) {
    Sdl(state, TitleFrame, false);
}
void BM_TitleFrame_SdlRle(benchmark::State& state) {
    Sdl(state, TitleFrame, true);
}

// A single blit with no clipping, the counterpart of the Select variant below.
void BM_FullScreenKeyed_Ours(benchmark::State& state) {
    OurDisplay display;
    const std::vector<Draw> one = {Sprite(BACKGROUND, 0, 800, 600, 0, 0)};
    for (auto _ : state) {
        display.Draw(one);
        benchmark::ClobberMemory();
    }
}

// The same full-screen blit by comparing every pixel with the key, without runs.
void BM_FullScreenKeyed_Select(benchmark::State& state) {
    OurDisplay display;
    const BlitPlan plan{0, 0, 0, 0, 800, 600};
    for (auto _ : state) {
        // Works on the surfaces' planes directly, so the cost of going through Blt is absent here
        // as well.
        CopyKeyedSelect(display.back->Plane(), display.surfaces[BACKGROUND]->Plane(), kKey, plan);
        benchmark::ClobberMemory();
    }
}

// Copies 800 * 600 * 2 = 960,000 bytes per pass, with no key test.
void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<std::uint16_t> from(800 * 600, 0x1234);
    std::vector<std::uint16_t> to(800 * 600);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint16_t));
        // Lets the buffer's address escape, so that ClobberMemory covers its contents too.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_PlayFrame_Ours);
BENCHMARK(BM_PlayFrame_SdlPlain);
BENCHMARK(BM_PlayFrame_SdlRle);
BENCHMARK(BM_TitleFrame_Ours);
BENCHMARK(BM_TitleFrame_SdlPlain);
BENCHMARK(BM_TitleFrame_SdlRle);
BENCHMARK(BM_FullScreenKeyed_Ours);
BENCHMARK(BM_FullScreenKeyed_Select);
BENCHMARK(BM_FrameMemcpy);

BENCHMARK_MAIN();
