// Loading every sprite's bitmap at start-up, as the display set-up does: 32
// slots from 25 files (one strip shared by five slots), each decoded, put in
// a surface of its own and copied there. Once as at start-up, where a file
// that several slots share is decoded once, and once with every decoded
// picture forgotten before each load, as if every slot had a file of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "graphics/bitmap.h"
#include "platform/services/ddraw.h"
#include "platform/services/gdi.h"
#include "slot_files.h"

using namespace platform;

namespace {

void LoadEverySlot(benchmark::State& state, bool shareDecoding) {
    DirectDraw* dd = nullptr;
    if (DirectDrawCreateEx(&dd) != DD_OK) {
        state.SkipWithError("no display object");
        return;
    }
    for (auto _ : state) {
        ForgetDecodedFiles();
        DirectDrawSurface* surfaces[32] = {};
        for (int i = 0; i < 32; ++i) {
            if (!shareDecoding) {
                ForgetDecodedFiles();
            }
            surfaces[i] = DDLoadBitmap(dd, kSlotFiles[i], 0, 0);
            if (surfaces[i] == nullptr) {
                state.SkipWithError("run from the folder that holds DATA/");
                break;
            }
        }
        for (DirectDrawSurface* s : surfaces) {
            if (s != nullptr) {
                s->Release();
            }
        }
    }
    ForgetDecodedFiles();
    dd->Release();
}

void BM_LoadEverySprite(benchmark::State& state) {
    LoadEverySlot(state, true);
}

void BM_LoadEverySpriteDecodingEachSlot(benchmark::State& state) {
    LoadEverySlot(state, false);
}

} // namespace

BENCHMARK(BM_LoadEverySprite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEverySpriteDecodingEachSlot)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
