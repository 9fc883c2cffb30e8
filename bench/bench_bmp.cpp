// Decoding the game's bitmaps: our decoder against SDL's loader on the same bytes in memory.
#include "platform/pixels/bmp_decoder.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Low byte first, as BMP fields are stored: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A bottom-up BMP with an info header, the form the game's bitmaps take.
std::vector<std::uint8_t> MakeBmp(std::int32_t width, std::int32_t height, std::uint32_t bpp) {
    // Four bytes for each of the 2^bpp entries: 4 << 8 is 1024 bytes at 8 bits. Deeper pictures
    // have no palette.
    const std::uint32_t paletteBytes = bpp <= 8 ? 4u << bpp : 0;
    // BMP rows are padded to a multiple of four bytes. Three pixels at 24 bits are 72 bits: (72 +
    // 31) / 32 * 4 = 12 bytes, of which 9 hold pixels.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bpp + 31) / 32 * 4;
    // File header of 14 bytes, info header of 40, then the palette: 54 at 24 bits, 1078 at 8.
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<std::uint8_t> file{'B', 'M'};
    Put32(file, offset + stride * static_cast<std::uint32_t>(height));
    Put32(file, 0);
    Put32(file, offset);
    Put32(file, 40);
    Put32(file, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as stored bottom-up.
    Put32(file, static_cast<std::uint32_t>(height));
    Put16(file, 1);
    Put16(file, bpp);
    // Zero for the rest of the info header: no compression, and a colour count of 0, which means
    // the full palette.
    for (int i = 0; i < 6; ++i)
        Put32(file, 0);
    for (std::uint32_t i = 0; i < paletteBytes / 4; ++i)
        Put32(file, (i * 0x0103070Bu) & 0xFFFFFF);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t rowStart = file.size();
        for (std::int32_t x = 0; x < width; ++x) {
            // Varies the colour from pixel to pixel. Pixel (1, 0) gives 7 * 0x010305 = 0x071523,
            // stored as 23 15 07 at 24 bits; at 8 bits only the low byte is kept, as the palette
            // index.
            const std::uint32_t c = static_cast<std::uint32_t>(x * 7 + y * 13) * 0x010305u;
            for (std::uint32_t b = 0; b < bpp / 8; ++b)
                file.push_back(static_cast<std::uint8_t>(c >> (8 * b)));
        }
        file.resize(rowStart + stride, 0);
    }
    return file;
}

// The bitmap is created and destroyed in each pass, so the time includes its memory handling as
// well as the decoding.
void Ours(benchmark::State& state, std::int32_t width, std::int32_t height, std::uint32_t bpp) {
    const std::vector<std::uint8_t> file = MakeBmp(width, height, bpp);
    for (auto _ : state) {
        auto bitmap = platform::DecodeBmp(file);
        benchmark::DoNotOptimize(bitmap);
    }
    // Counts the file's bytes, not the decoded ones; Sdl does the same, so the two throughputs can
    // be compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

// SDL's loader keeps the file's own pixel format; the second form also converts to 32-bit
// XRGB pixels, the same output our decoder gives.
void Sdl(benchmark::State& state, std::int32_t width, std::int32_t height, std::uint32_t bpp, bool toXrgb) {
    const std::vector<std::uint8_t> file = MakeBmp(width, height, bpp);
    for (auto _ : state) {
        // The final 1 makes SDL close the memory stream itself, which leaves only the surface to
        // free.
        SDL_Surface* surface =
            SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        if (!surface) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        if (toXrgb) {
            // In SDL2 this format takes 32 bits per pixel despite its name. The conversion returns
            // a new surface, so the loaded one is freed before the pointer moves on.
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
            SDL_FreeSurface(surface);
            surface = converted;
        }
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

// The floor: writing the decoded picture's bytes once.
void Memcpy(benchmark::State& state, std::int32_t width, std::int32_t height) {
    // Four bytes per decoded pixel: 1,920,000 for 800 x 600.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(Ours, bmp24_800x600, 800, 600, 24);
BENCHMARK_CAPTURE(Sdl, bmp24_800x600, 800, 600, 24, false);
BENCHMARK_CAPTURE(Sdl, bmp24_800x600_to_xrgb, 800, 600, 24, true);
BENCHMARK_CAPTURE(Memcpy, xrgb_800x600, 800, 600);
// A wide, low strip like those that hold sprite frames, with half the pixels of 800 x 600.
BENCHMARK_CAPTURE(Ours, bmp24_2400x100, 2400, 100, 24);
BENCHMARK_CAPTURE(Sdl, bmp24_2400x100, 2400, 100, 24, false);
// At 8 bits our decoder looks up each pixel in the palette, while SDL's plain load keeps the
// indices, so the two outputs differ in size.
BENCHMARK_CAPTURE(Ours, bmp8_800x600, 800, 600, 8);
BENCHMARK_CAPTURE(Sdl, bmp8_800x600, 800, 600, 8, false);
BENCHMARK_CAPTURE(Ours, bmp32_800x600, 800, 600, 32);
BENCHMARK_CAPTURE(Sdl, bmp32_800x600, 800, 600, 32, false);

} // namespace

BENCHMARK_MAIN();
