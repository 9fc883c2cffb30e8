#pragma once
// Every picture the game loads, one function each.
#include "picture.h"

Picture DrawBackground();
Picture DrawGround();
Picture DrawBrick(int type); // the city's cell values 1 to 7
Picture DrawFlyingPlane();   // 20 frames, only the propeller turns
Picture DrawLandedPlane();
Picture DrawFallingBomb();
Picture DrawMenuCursor(); // 10 frames
Picture DrawExplosion();  // 24 frames
Picture DrawBrickBreak(); // 15 frames
Picture DrawGameOver();
Picture DrawLevelWord();
Picture DrawDigits(); // 10 frames, frame d shows d
Picture DrawSoundCaption();
Picture DrawMusicCaption();
Picture DrawOnCaption();
Picture DrawOffCaption();
Picture DrawTitleScreen();
Picture DrawOptionsScreen();
Picture DrawCreditsScreen();
