#pragma once
// The title menu and the options screen, run by the frame update; the credits
// screen has no work of its own.

// Title menu rows: new game, options, credits, exit.
void UpdateTitleMenu(int up, int down, int enter);
// Options rows: music, sound effects.
void UpdateOptionsScreen(int up, int down, int enter);
