/*
 * Holds the sprite table that the menu, play and display code share, gives it its start values and
 * steps its animations by the clock. InitSprites must run before the pictures are loaded, because
 * it sets the file names and clears the surface pointers. AdvanceAnimation moves a slot by at most
 * one frame a call and marks a one-shot as finished on its last frame. The play code then hides
 * that slot and clears the mark.
 */
#include "core/sprites.h"

#include "core/clock.h"
#include "platform/services/clock.h"

Sprite sprites[kSpriteCount];

namespace {
// STILL does not mean a single frame: the level digit has ten, and the play code picks one by
// setting `frame`.
enum Animation { STILL, LOOPING, ONE_SHOT };
enum Stamp { STAMP_ZERO, STAMP_TICK };

// Width and height are those of one frame, not of the whole picture. Fields not set here, and the
// animation fields of a STILL slot, rely on InitSprites having zeroed them.
void Fill(std::int32_t slot, const char* fileName, std::int32_t x, std::int32_t y, std::int32_t width,
          std::int32_t height, std::int32_t frameCount, std::int32_t visible, Animation animation = STILL,
          std::uint32_t frameDelayMs = 0, Stamp stamp = STAMP_ZERO) {
    Sprite& s = sprites[slot];
    s.fileName = fileName;
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    s.frameCount = frameCount;
    s.visible = visible;
    if (animation != STILL) {
        s.animated = 1;
        s.looping = animation == LOOPING ? 1 : 0;
        s.frameDelayMs = frameDelayMs;
        s.lastStepMs = stamp == STAMP_TICK ? platform::GetTickCount() : 0;
    }
}
} // namespace

void InitSprites() {
    for (Sprite& s : sprites) {
        // This drops the surface pointers without releasing them, so loaded surfaces must be
        // released first.
        s = Sprite{};
    }
    Fill(SLOT_BACKGROUND, "DATA/LEVEL1/FonGame1.bmp", 0, 0, 800, 600, 1, 0);
    Fill(SLOT_GROUND, "DATA/BASIC/ground.bmp", 0, 580, 800, 20, 1, 0);
    // At x -80 the 80-px plane lies just outside the left edge, where MovePlane also puts it back
    // after a pass.
    Fill(SLOT_PLANE, "DATA/BASIC/Plane2.bmp", -80, 0, 80, 25, 20, 1, LOOPING, 60, STAMP_TICK);
    Fill(SLOT_BOMB, "DATA/BASIC/bomba.bmp", 150, 300, 30, 30, 1, 0);
    Fill(SLOT_BRICK, "DATA/BASIC/brick.bmp", 0, 0, 40, 40, 1, 0);
    // Several slots use this same picture because each blast needs its own position and frame
    // while others still play.
    Fill(SLOT_BLAST_A, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 0, ONE_SHOT, 20, STAMP_TICK);
    Fill(SLOT_BRICK_BREAK, "DATA/BASIC/break.bmp", 0, 0, 100, 100, 15, 0, ONE_SHOT, 40, STAMP_TICK);
    Fill(SLOT_BRICK2, "DATA/BASIC/brick2.bmp", 0, 0, 40, 40, 1, 0);
    Fill(SLOT_BRICK4, "DATA/BASIC/brick4.bmp", 0, 0, 40, 40, 1, 0);
    Fill(SLOT_BRICK3, "DATA/BASIC/brick3.bmp", 0, 0, 40, 40, 1, 0);
    Fill(SLOT_BRICK7, "DATA/BASIC/brick7.bmp", 0, 0, 40, 40, 1, 0);
    Fill(SLOT_BRICK5, "DATA/BASIC/brick5.bmp", 0, 0, 40, 40, 1, 0);
    Fill(SLOT_BRICK6, "DATA/BASIC/brick6.bmp", 0, 0, 40, 40, 1, 0);
    Fill(SLOT_GAME_OVER, "DATA/BASIC/GameOver.bmp", 250, 275, 300, 50, 1, 0);
    Fill(SLOT_LANDED_PLANE, "DATA/BASIC/EarthPlane.bmp", 0, 0, 80, 40, 1, 0);
    Fill(SLOT_LEVEL_LABEL, "DATA/BASIC/Level.bmp", 354, 288, 92, 25, 1, 0);
    Fill(SLOT_LEVEL_DIGIT, "DATA/BASIC/Number.bmp", 492, 288, 18, 25, 10, 0);
    Fill(SLOT_TITLE, "DATA/BASIC/Title.bmp", 0, 0, 800, 600, 1, 1);
    Fill(SLOT_OPTIONS_SCREEN, "DATA/BASIC/Options.bmp", 0, 0, 800, 600, 1, 0);
    Fill(SLOT_CREDITS_SCREEN, "DATA/BASIC/Credits.bmp", 0, 0, 800, 600, 1, 0);
    Fill(SLOT_CRASH_BLAST, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 0, ONE_SHOT, 20, STAMP_TICK);
    Fill(SLOT_BLAST_B, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 0, ONE_SHOT, 20, STAMP_TICK);
    Fill(SLOT_BLAST_C, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 0, ONE_SHOT, 20, STAMP_TICK);
    Fill(SLOT_BLAST_D, "DATA/BASIC/explode.bmp", 0, 580, 100, 100, 24, 0, ONE_SHOT, 20, STAMP_TICK);
    Fill(SLOT_MENU_CURSOR, "DATA/BASIC/Bomb.bmp", 20, 230, 40, 20, 10, 1, LOOPING, 20);
    Fill(SLOT_OPTIONS_CURSOR, "DATA/BASIC/Bomb.bmp", 220, 280, 40, 20, 10, 0, LOOPING, 20);
    Fill(SLOT_SOUND_LABEL, "DATA/BASIC/Sound.bmp", 270, 327, 142, 26, 1, 0);
    Fill(SLOT_MUSIC_LABEL, "DATA/BASIC/Music.bmp", 270, 277, 130, 26, 1, 0);
    Fill(SLOT_MUSIC_OFF, "DATA/BASIC/off.bmp", 440, 277, 76, 26, 1, 0);
    Fill(SLOT_MUSIC_ON, "DATA/BASIC/on.bmp", 440, 277, 55, 26, 1, 0);
    Fill(SLOT_SOUND_OFF, "DATA/BASIC/off.bmp", 440, 327, 76, 26, 1, 0);
    Fill(SLOT_SOUND_ON, "DATA/BASIC/on.bmp", 440, 327, 55, 26, 1, 0);
}

void AdvanceAnimation(std::int32_t slot) {
    Sprite& s = sprites[slot];
    const std::uint32_t now = GetTimeMs();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
    // gives 16.
    const std::uint32_t elapsed = now - s.lastStepMs;
    // The delay must be exceeded, so a delay of 20 steps after 21 ms at the earliest.
    if (elapsed <= s.frameDelayMs) {
        return;
    }
    // Time beyond the delay is dropped, so a slow display plays the animation slower instead of
    // skipping frames.
    s.lastStepMs = now;
    s.frame += 1;
    if (s.frame == s.frameCount) {
        if (s.looping != 0) {
            s.frame = 0;
        } else {
            // Of 24 frames, the 23rd step reaches frame 23 and the 24th stays there and sets
            // `finished`. Holding the last index keeps `frame` inside the picture until the slot
            // is hidden.
            s.frame = s.frameCount - 1;
            s.finished = 1;
        }
    }
}
