/*
 * Holds the play, menu and timing state as plain globals and moves groups of it together: into a
 * new attempt, back to the menu, or to the start values. StartAttempt only asks for a city;
 * GenerateCity builds it on a later call, once gameState is STATE_PLAYING. Neither StartAttempt
 * nor ReturnToMenu sets gameState, so their callers must.
 */
#include "core/game_state.h"

#include <initializer_list>

#include "audio/audio_cues.h"
#include "core/city.h"
#include "core/clock.h"
#include "core/sprites.h"

std::int32_t gameState = STATE_MENU;
std::int32_t level = 1;
std::int32_t levelIntroPending = 1;
std::int32_t useKeyboard = 1;
std::int32_t bombRequested = 0;
std::int32_t bombFalling = 0;
std::int32_t cityPending = 0;
// Index of the top floor in the tower GenerateCity is building, not a count: -1 leaves the column
// empty, and level 1 gives -1 to 1.
std::int32_t columnHeight = 0;
std::int32_t crashBlastPending = 0;
std::int32_t crashX = 0;
std::int32_t crashY = 0;
std::int32_t planeWrecked = 0;
std::int32_t crashed = 0;
std::int32_t levelComplete = 0;
// In seconds of GetTimeSeconds; 0.0 counts as passed once that clock is above zero.
double phaseDeadline = 0.0;
double menuInputDeadline = 0.0;
std::int32_t menuSelection = 0;
std::int32_t optionsSelection = 0;
std::int32_t groundBlastIndex = 0;
std::uint32_t lastFrameMs = 0;
std::uint32_t frameDeltaMs = 0;
std::uint32_t planeCarryMs = 0;
std::uint32_t bombCarryMs = 0;

void StartAttempt() {
    cityPending = 1;
    bombFalling = 0;
    bombRequested = 0;
    crashBlastPending = 0;
    planeWrecked = 0;
    for (auto& column : cityGrid) {
        for (std::int32_t& cell : column) {
            cell = 0;
        }
    }
    sprites[SLOT_PLANE].visible = 1;
    sprites[SLOT_PLANE].x = 0;
    sprites[SLOT_PLANE].y = 0;
    // Drawn before GenerateCity reseeds, so the song follows the old seed: from state 1 the draw
    // is 41, giving song 2.
    const std::int32_t r = NextCityRandom();
    PlaySong(r % 4 + 1);
    sprites[SLOT_LANDED_PLANE].visible = 0;
}

void ReturnToMenu() {
    sprites[SLOT_PLANE].visible = 0;
    sprites[SLOT_GROUND].visible = 0;
    sprites[SLOT_BACKGROUND].visible = 0;
    sprites[SLOT_TITLE].visible = 1;
    sprites[SLOT_MENU_CURSOR].visible = 1;
    sprites[SLOT_CREDITS_SCREEN].visible = 0;
    sprites[SLOT_BOMB].visible = 0;
    sprites[SLOT_LANDED_PLANE].visible = 0;
    levelIntroPending = 0;
    for (const SpriteSlot slot :
         {SLOT_BLAST_A, SLOT_BLAST_B, SLOT_CRASH_BLAST, SLOT_BLAST_C, SLOT_BLAST_D, SLOT_OPTIONS_SCREEN,
          SLOT_OPTIONS_CURSOR, SLOT_MUSIC_LABEL, SLOT_SOUND_LABEL, SLOT_MUSIC_OFF, SLOT_MUSIC_ON,
          SLOT_SOUND_OFF, SLOT_SOUND_ON}) {
        sprites[slot].visible = 0;
    }
}

void HandleEscape() {
    // Must run before gameState is overwritten, as it tests the state being left.
    if (gameState != STATE_MENU && gameState != STATE_CREDITS && gameState != STATE_OPTIONS && musicOn != 0) {
        PlaySong(0);
    }
    gameState = STATE_MENU;
    ReturnToMenu();
}

// Repeats the initial values above, so a change to one belongs in both.
void ResetGameVariables() {
    gameState = STATE_MENU;
    level = 1;
    levelIntroPending = 1;
    useKeyboard = 1;
    bombRequested = 0;
    bombFalling = 0;
    cityPending = 0;
    columnHeight = 0;
    crashBlastPending = 0;
    crashX = 0;
    crashY = 0;
    planeWrecked = 0;
    crashed = 0;
    levelComplete = 0;
    phaseDeadline = 0.0;
    menuInputDeadline = 0.0;
    menuSelection = 0;
    optionsSelection = 0;
    groundBlastIndex = 0;
    lastFrameMs = 0;
    frameDeltaMs = 0;
    planeCarryMs = 0;
    bombCarryMs = 0;
    pendingSound = 0;
    soundOn = 1;
    musicOn = 1;
    for (auto& column : cityGrid) {
        for (std::int32_t& cell : column) {
            cell = 0;
        }
    }
    // Restarts the wrap count, so deadlines from before would no longer fit; both are zeroed
    // above.
    ResetClocks();
    SeedCityRandom(1);
}
