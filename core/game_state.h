#pragma once
// The game variables: which screen shows, the level, the bomb, crash and
// caption flags, the deadlines, the menu rows and the frame timing.
#include <cstdint>

enum GameState : std::int32_t {
    STATE_PLAYING = 1,
    STATE_MENU = 2,
    STATE_CREDITS = 3,
    STATE_OPTIONS = 4,
};

extern std::int32_t gameState;
extern std::int32_t level;
extern std::int32_t levelIntroPending;
extern std::int32_t useKeyboard;
extern std::int32_t bombRequested;
extern std::int32_t bombFalling;
extern std::int32_t cityPending;
extern std::int32_t columnHeight;
extern std::int32_t crashBlastPending;
extern std::int32_t crashX;
extern std::int32_t crashY;
extern std::int32_t planeWrecked;
extern std::int32_t crashed;
extern std::int32_t levelComplete;
extern double phaseDeadline;
extern double menuInputDeadline;
extern std::int32_t menuSelection;
extern std::int32_t optionsSelection;
extern std::int32_t groundBlastIndex;
extern std::uint32_t lastFrameMs;
extern std::uint32_t frameDeltaMs;
// Milliseconds of motion that the last update's pixel steps did not use yet,
// so the plane and the bomb keep their speed at any frame rate.
extern std::uint32_t planeCarryMs;
extern std::uint32_t bombCarryMs;

// A fresh attempt at the current level: empty grid, new city pending, plane at
// its start, a random play song.
void StartAttempt();
// Back to the title screen's pictures; the caller sets gameState.
void ReturnToMenu();
// Esc, from any screen.
void HandleEscape();

// Every game variable, the city, the audio options, the clocks and the random
// generator back at their start values, as at program start.
void ResetGameVariables();
