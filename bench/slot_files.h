#pragma once
// The picture file of each of the game's 32 sprite slots, in slot order, for
// the benchmarks that load them the way the game does and the way a plain
// SDL2 program would.

inline constexpr const char* kSlotFiles[] = {
    "DATA/LEVEL1/FonGame1.bmp", "DATA/BASIC/ground.bmp",   "DATA/BASIC/Plane2.bmp",
    "DATA/BASIC/bomba.bmp",     "DATA/BASIC/brick.bmp",    "DATA/BASIC/explode.bmp",
    "DATA/BASIC/break.bmp",     "DATA/BASIC/brick2.bmp",   "DATA/BASIC/brick4.bmp",
    "DATA/BASIC/brick3.bmp",    "DATA/BASIC/brick7.bmp",   "DATA/BASIC/brick5.bmp",
    "DATA/BASIC/brick6.bmp",    "DATA/BASIC/GameOver.bmp", "DATA/BASIC/EarthPlane.bmp",
    "DATA/BASIC/Level.bmp",     "DATA/BASIC/Number.bmp",   "DATA/BASIC/Title.bmp",
    "DATA/BASIC/Options.bmp",   "DATA/BASIC/Credits.bmp",  "DATA/BASIC/explode.bmp",
    "DATA/BASIC/explode.bmp",   "DATA/BASIC/explode.bmp",  "DATA/BASIC/explode.bmp",
    "DATA/BASIC/Bomb.bmp",      "DATA/BASIC/Bomb.bmp",     "DATA/BASIC/Sound.bmp",
    "DATA/BASIC/Music.bmp",     "DATA/BASIC/off.bmp",      "DATA/BASIC/on.bmp",
    "DATA/BASIC/off.bmp",       "DATA/BASIC/on.bmp",
};
