#include "core/play.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "audio/audio_cues.h"
#include "core/city.h"
#include "core/clock.h"
#include "core/game_state.h"
#include "core/menu.h"
#include "core/sprites.h"
#include "platform/support/text.h"
#include "shell/log.h"

using namespace platform::literals;

namespace {

// A longer gap between updates plays as this much time. At 80 ms a step moves
// the plane at most 20 px: less than the 21-px window in which a bomb drops
// and half a 40-px column, so no drop window and no brick column is ever
// stepped over; the bomb falls at most 27 px, less than a 40-px row. Below
// 12.5 updates a second the game slows down instead of jumping.
constexpr std::uint32_t kLongestUpdateMs = 80;
// A longer frame plays as several steps of at most this much, each with the
// frame's keys, so bombs are asked for, dropped and landed as at 60 frames a
// second however slow the display.
constexpr std::uint32_t kLongestStepMs = 16;

// The game's rules divide in double precision and truncate toward zero.
std::int32_t Divide(double dividend, double divisor) {
    return static_cast<std::int32_t>(dividend / divisor);
}

void StartExplosion(std::int32_t slot, std::int32_t x, std::int32_t y) {
    sprites[slot].x = x;
    sprites[slot].y = y;
    sprites[slot].frame = 0;
    sprites[slot].visible = 1;
}

void RequestSound(std::int32_t slot) {
    pendingSound = slot;
    PlaySoundEffect();
}

// Motion by time: the milliseconds carried over from earlier updates join
// this one's, and those too few for a whole pixel are carried on again.
std::int32_t StepPixels(std::uint32_t d, std::uint32_t msPerPixel, std::uint32_t* carryMs) {
    const std::uint32_t ms = d + *carryMs;
    const std::int32_t pixels = Divide(ms, msPerPixel);
    *carryMs = ms - static_cast<std::uint32_t>(pixels) * msPerPixel;
    return pixels;
}

void MovePlane(std::uint32_t d) {
    Sprite& plane = sprites[SLOT_PLANE];
    plane.x += StepPixels(d, 4, &planeCarryMs);
    if (plane.x > 799) {
        // On the landing pass a step that would carry the plane past the
        // finishing line stops on it, so the level ends whatever the step.
        if (plane.y > 519 && crashed == 0 && levelComplete == 0) {
            plane.x = 799;
        } else {
            plane.x = -80;
            plane.y += 40;
        }
    }
}

void RequestBomb(int fire) {
    const Sprite& plane = sprites[SLOT_PLANE];
    if (fire != 0 && bombRequested == 0 && bombFalling == 0 && plane.x >= 0 && plane.y < 550 &&
        crashed == 0) {
        RequestSound(SOUND_BOMB);
        bombRequested = 1;
    }
}

// The bomb waits until the plane's left edge is 5 to 25 px into a column and
// then falls centred in that column.
void DropRequestedBomb() {
    if (bombRequested == 0) {
        return;
    }
    const Sprite& plane = sprites[SLOT_PLANE];
    const std::int32_t columnStart = 40 * Divide(plane.x, 40);
    const std::int32_t r = plane.x - columnStart;
    if (r > 4 && r <= 25) {
        bombRequested = 0;
        sprites[SLOT_BOMB].x = columnStart + 5;
        sprites[SLOT_BOMB].y = plane.y;
        bombFalling = 1;
        bombCarryMs = 0;
        sprites[SLOT_BOMB].visible = 1;
    }
}

// The test point lies 2 px ahead of the plane's nose, level with its top edge.
void TestCollision() {
    if (planeWrecked != 0) {
        return;
    }
    const Sprite& plane = sprites[SLOT_PLANE];
    const std::int32_t col = Divide(plane.x + 82, 40);
    const std::int32_t row = Divide(plane.y - 100, 40);
    if (col >= 0 && col <= 19 && row >= 0 && row <= 11 && cityGrid[col][row] != 0) {
        sprites[SLOT_PLANE].visible = 0;
        sprites[SLOT_LANDED_PLANE].visible = 0;
        crashBlastPending = 1;
        crashY = plane.y - 40;
        crashX = plane.x;
        crashed = 1;
    }
}

void RunGameOverPhase() {
    if (crashed == 0) {
        return;
    }
    if (sprites[SLOT_GAME_OVER].visible == 0) {
        sprites[SLOT_GAME_OVER].visible = 1;
        phaseDeadline = GetTimeSeconds() + 3.0;
    }
    if (DeadlinePassed(phaseDeadline)) {
        crashed = 0;
        level = 1;
        levelIntroPending = 1;
        StartAttempt();
        sprites[SLOT_GAME_OVER].visible = 0;
    }
}

void StartCrashBlast() {
    if (crashBlastPending == 0) {
        return;
    }
    RequestSound(SOUND_CRASH);
    StartExplosion(SLOT_CRASH_BLAST, crashX, crashY);
    crashBlastPending = 0;
    planeWrecked = 1;
}

void HideFinishedExplosions() {
    for (const SpriteSlot slot : {SLOT_BLAST_A, SLOT_BLAST_B, SLOT_CRASH_BLAST, SLOT_BLAST_C}) {
        Sprite& s = sprites[slot];
        if (s.visible != 0) {
            LogMessage("%s", "#### Видимый взрыв №№№"_cp1251);
            if (s.finished != 0) {
                LogMessage("%s", "Конец анимации"_cp1251);
                LogMessage("%s%d", "Текущий кадр "_cp1251, s.frame);
                s.visible = 0;
                s.finished = 0;
            }
        }
    }
    for (const SpriteSlot slot : {SLOT_BLAST_D, SLOT_BRICK_BREAK}) {
        Sprite& s = sprites[slot];
        if (s.visible != 0 && s.finished != 0) {
            s.visible = 0;
            s.finished = 0;
        }
    }
}

void LandPlane() {
    Sprite& plane = sprites[SLOT_PLANE];
    if (plane.y > 519 && plane.x >= -60 && crashed == 0) {
        plane.visible = 0;
        sprites[SLOT_LANDED_PLANE].visible = 1;
        sprites[SLOT_LANDED_PLANE].x = plane.x;
        sprites[SLOT_LANDED_PLANE].y = plane.y;
    }
}

void FinishLevel() {
    Sprite& plane = sprites[SLOT_PLANE];
    if (plane.y > 519 && plane.x > 789 && crashed == 0) {
        levelComplete = 1;
        plane.visible = 0;
    }
}

void ShowLevelCaption(std::int32_t digit) {
    sprites[SLOT_LEVEL_DIGIT].frame = digit;
    sprites[SLOT_LEVEL_LABEL].visible = 1;
    sprites[SLOT_LEVEL_DIGIT].visible = 1;
    phaseDeadline = GetTimeSeconds() + 3.0;
}

void HideLevelCaption() {
    sprites[SLOT_LEVEL_LABEL].visible = 0;
    sprites[SLOT_LEVEL_DIGIT].visible = 0;
}

// After level 5 no caption shows: the deadline of the caption that started
// level 5 has long passed, so the phase ends at once.
void RunLevelCompletePhase() {
    if (levelComplete == 0) {
        return;
    }
    if (sprites[SLOT_LEVEL_LABEL].visible == 0 && level < 5) {
        ShowLevelCaption(level + 1);
    }
    if (DeadlinePassed(phaseDeadline)) {
        levelComplete = 0;
        level += 1;
        if (level > 5) {
            levelIntroPending = 1;
            level = 1;
        }
        StartAttempt();
        HideLevelCaption();
    }
}

void RunLevelIntroPhase() {
    if (levelIntroPending == 0) {
        return;
    }
    if (sprites[SLOT_LEVEL_LABEL].visible == 0) {
        ShowLevelCaption(1);
    }
    if (DeadlinePassed(phaseDeadline)) {
        levelIntroPending = 0;
        HideLevelCaption();
    }
}

struct GroundBlast {
    std::int32_t sound;
    std::int32_t slot;
};
constexpr GroundBlast kGroundBlasts[4] = {
    {SOUND_EXPLODE, SLOT_BLAST_A},
    {SOUND_EXPLODE_B, SLOT_BLAST_B},
    {SOUND_EXPLODE_C, SLOT_BLAST_C},
    {SOUND_EXPLODE_D, SLOT_BLAST_D},
};

// The row a bomb whose top edge is at y tests; it truncates toward zero, so
// row 0 reaches up to y 61.
std::int32_t BombRow(std::int32_t y) {
    return Divide(y - 100, 40);
}

void BreakBrick(Sprite& bomb, std::int32_t col, std::int32_t row) {
    cityGrid[col][row] = 0;
    bombFalling = 0;
    bomb.visible = 0;
    RequestSound(SOUND_EXPLODE);
    StartExplosion(SLOT_BRICK_BREAK, bomb.x - 30, bomb.y - 30);
}

// A step is tested where it ends, in the next update. A step that would carry
// the bomb through a brick, or through the lowest row into the ground, stops
// at the first brick on its way and breaks it now.
bool BreakBrickOnTheWay(Sprite& bomb, std::int32_t fromY) {
    const std::int32_t col = Divide(bomb.x, 40);
    const bool grounded = bomb.y >= 560;
    const std::int32_t lastRow = std::min(BombRow(grounded ? 559 : bomb.y), 11);
    for (std::int32_t row = std::max(BombRow(fromY + 1), 0); row <= lastRow; ++row) {
        if (cityGrid[col][row] == 0) {
            continue;
        }
        if (row == lastRow && !grounded) {
            return false; // it ends inside this brick, where the next test finds it
        }
        bomb.y = std::max(fromY + 1, row == 0 ? 61 : 100 + 40 * row);
        BreakBrick(bomb, col, row);
        return true;
    }
    return false;
}

void FlyBomb(std::uint32_t d) {
    if (bombFalling == 0) {
        return;
    }
    Sprite& bomb = sprites[SLOT_BOMB];
    const std::int32_t col = Divide(bomb.x, 40);
    const std::int32_t row = BombRow(bomb.y);
    if (row >= 0 && row <= 11 && cityGrid[col][row] != 0) {
        BreakBrick(bomb, col, row);
    }
    if (bombFalling == 0) {
        return;
    }
    const std::int32_t fromY = bomb.y;
    bomb.y += StepPixels(d, 3, &bombCarryMs);
    if (BreakBrickOnTheWay(bomb, fromY) || bomb.y < 560) {
        return;
    }
    bomb.visible = 0;
    bombFalling = 0;
    const std::int32_t i = groundBlastIndex >= 0 && groundBlastIndex <= 2 ? groundBlastIndex : 3;
    const GroundBlast& blast = kGroundBlasts[i];
    groundBlastIndex = (i + 1) % 4;
    RequestSound(blast.sound);
    StartExplosion(blast.slot, bomb.x - 35, bomb.y - 35);
}

void UpdatePlay(int fire, std::uint32_t d) {
    MovePlane(d);
    RequestBomb(fire);
    DropRequestedBomb();
    TestCollision();
    RunGameOverPhase();
    StartCrashBlast();
    HideFinishedExplosions();
    LandPlane();
    FinishLevel();
    RunLevelCompletePhase();
    RunLevelIntroPhase();
    FlyBomb(d);
}

} // namespace

void UpdateGame(int /*left*/, int /*right*/, int up, int down, int fire, int enter) {
    const std::uint32_t now = GetTimeMs();
    std::uint32_t d = now - lastFrameMs;
    lastFrameMs = now;
    // A reading that has not moved, a long pause or a reading that went
    // backwards gives no usable delta: the last one stands in.
    if (d == 0 || d > 500000) {
        d = frameDeltaMs;
    } else {
        frameDeltaMs = d;
    }
    LogMessage("%s%d", "Время м/у кадрами="_cp1251, static_cast<int>(d));
    switch (gameState) {
    case STATE_PLAYING: {
        // Always one update, so that a frame whose clock did not move still reads its keys.
        std::uint32_t left = std::min(d, kLongestUpdateMs);
        do {
            const std::uint32_t step = std::min(left, kLongestStepMs);
            UpdatePlay(fire, step);
            left -= step;
        } while (left > 0);
        break;
    }
    case STATE_MENU:
        UpdateTitleMenu(up, down, enter);
        break;
    case STATE_OPTIONS:
        UpdateOptionsScreen(up, down, enter);
        break;
    default:
        break;
    }
}
