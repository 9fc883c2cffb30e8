#pragma once
// The 32 sprite slots the game shows, hides and moves; the slot number is also
// the drawing order.
#include <cstdint>

#include "platform/services/ddraw_fwd.h"

struct Sprite {
    std::int32_t x;
    std::int32_t y;
    std::int32_t frameCount;
    std::int32_t height;
    std::int32_t width;
    std::int32_t frame;
    platform::DirectDrawSurface* surface;
    const char* fileName;
    std::int32_t animated;
    std::int32_t visible;
    std::int32_t looping;
    std::int32_t finished;
    std::uint32_t frameDelayMs;
    std::uint32_t lastStepMs;
};

enum SpriteSlot : std::int32_t {
    SLOT_BACKGROUND = 0,
    SLOT_GROUND = 1,
    SLOT_PLANE = 2,
    SLOT_BOMB = 3,
    SLOT_BRICK = 4,
    SLOT_BLAST_A = 5,
    SLOT_BRICK_BREAK = 6,
    SLOT_BRICK2 = 7,
    SLOT_BRICK4 = 8,
    SLOT_BRICK3 = 9,
    SLOT_BRICK7 = 10,
    SLOT_BRICK5 = 11,
    SLOT_BRICK6 = 12,
    SLOT_GAME_OVER = 13,
    SLOT_LANDED_PLANE = 14,
    SLOT_LEVEL_LABEL = 15,
    SLOT_LEVEL_DIGIT = 16,
    SLOT_TITLE = 17,
    SLOT_OPTIONS_SCREEN = 18,
    SLOT_CREDITS_SCREEN = 19,
    SLOT_CRASH_BLAST = 20,
    SLOT_BLAST_B = 21,
    SLOT_BLAST_C = 22,
    SLOT_BLAST_D = 23,
    SLOT_MENU_CURSOR = 24,
    SLOT_OPTIONS_CURSOR = 25,
    SLOT_SOUND_LABEL = 26,
    SLOT_MUSIC_LABEL = 27,
    SLOT_MUSIC_OFF = 28,
    SLOT_MUSIC_ON = 29,
    SLOT_SOUND_OFF = 30,
    SLOT_SOUND_ON = 31,
};

inline constexpr int kSpriteCount = 32;

extern Sprite sprites[kSpriteCount];

// Fills every slot with its start values.
void InitSprites();

// One frame step of an animated slot, once its delay has passed.
void AdvanceAnimation(std::int32_t slot);
