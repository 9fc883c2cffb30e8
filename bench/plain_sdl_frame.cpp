// The yardstick for the game's cost on the desktop: a plain SDL2 program that
// draws the game's title or play frame the usual SDL way (16-bit surfaces with
// an RLE colour key, SDL_BlitSurface, SDL_UpdateTexture, SDL_RenderCopy,
// SDL_RenderPresent on the default renderer), full screen with the 800 x 600
// picture scaled and its aspect kept, 60 frames a second.
//
//   plain_sdl_frame title|play SECONDS     run from the folder holding DATA/
//
// It loads every picture the game loads before its first frame, and prints
// the frames it drew when it ends.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "slot_files.h"

namespace {

enum { BACKGROUND = 0, GROUND = 1, PLANE = 2, BOMB = 3, BRICK = 4, TITLE = 17, CURSOR = 24 };
constexpr int kSlots = sizeof kSlotFiles / sizeof kSlotFiles[0];

struct Blit {
    int slot;
    SDL_Rect source;
    int x, y;
};

Blit Sprite(int slot, int frame, int w, int h, int x, int y) {
    return Blit{slot, SDL_Rect{frame * w, 0, w, h}, x, y};
}

std::vector<Blit> TitleFrame() {
    return {Sprite(PLANE, 3, 80, 25, -80, 0), Sprite(TITLE, 0, 800, 600, 0, 0),
            Sprite(CURSOR, 4, 40, 20, 20, 230)};
}

// Level 1: the background, ground, plane and bomb, and a city of low towers.
std::vector<Blit> PlayFrame() {
    std::vector<Blit> d = {Sprite(BACKGROUND, 0, 800, 600, 0, 0), Sprite(GROUND, 0, 800, 20, 0, 580),
                           Sprite(PLANE, 7, 80, 25, 300, 60), Sprite(BOMB, 0, 30, 30, 325, 220)};
    for (int col = 0; col < 20; ++col) {
        for (int row = 12 - (1 + (col * 7) % 4); row < 12; ++row) {
            d.push_back(Sprite(BRICK, 0, 40, 40, 40 * col, 40 * row + 100));
        }
    }
    return d;
}

double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "title") != 0 && std::strcmp(argv[1], "play") != 0)) {
        std::fputs("usage: plain_sdl_frame title|play SECONDS\n", stderr);
        return 2;
    }
    const std::vector<Blit> frame = std::strcmp(argv[1], "title") == 0 ? TitleFrame() : PlayFrame();
    const double seconds = std::atof(argv[2]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain_sdl_frame: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain SDL frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          800, 600, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
               : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "plain_sdl_frame: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(renderer, 800, 600);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 800, 600);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* sprites[kSlots] = {};
    for (int i = 0; i < kSlots; ++i) {
        SDL_Surface* loaded = SDL_LoadBMP(kSlotFiles[i]);
        if (loaded == nullptr) {
            std::fprintf(stderr, "plain_sdl_frame: %s: %s\n", kSlotFiles[i], SDL_GetError());
            return 1;
        }
        sprites[i] = SDL_ConvertSurface(loaded, screen->format, 0);
        SDL_FreeSurface(loaded);
        SDL_SetColorKey(sprites[i], SDL_TRUE, SDL_MapRGB(sprites[i]->format, 255, 0, 255));
        SDL_SetSurfaceRLE(sprites[i], 1);
    }
    SDL_ShowCursor(SDL_DISABLE);
    const double period = 1.0 / 60.0;
    const double start = Now();
    double next = start;
    long frames = 0;
    bool quit = false;
    while (!quit && Now() - start < seconds) {
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
            quit = quit || event.type == SDL_QUIT;
        }
        for (const Blit& b : frame) {
            SDL_Rect source = b.source;
            SDL_Rect dest{b.x, b.y, b.source.w, b.source.h};
            SDL_BlitSurface(sprites[b.slot], &source, screen, &dest);
        }
        SDL_UpdateTexture(texture, nullptr, screen->pixels, screen->pitch);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        ++frames;
        next += period;
        const double wait = next - Now();
        if (wait > 0) {
            SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        } else {
            next = Now();
        }
    }
    std::printf("frames %ld seconds %.3f\n", frames, Now() - start);
    for (SDL_Surface* s : sprites) {
        SDL_FreeSurface(s);
    }
    SDL_FreeSurface(screen);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
