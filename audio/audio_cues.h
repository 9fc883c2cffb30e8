#pragma once
// What the game asks of the audio: eight effect slots, five songs, and the
// operations the game core and the shell call. The sound-effect and music back
// ends carry them out.
#include <cstdint>

#include "platform/services/window.h"

enum SoundSlot : std::int32_t {
    SOUND_EXPLODE = 0,
    SOUND_START = 1,
    SOUND_BUTTON = 2,
    SOUND_BOMB = 3,
    SOUND_EXPLODE_B = 4,
    SOUND_CRASH = 5,
    SOUND_EXPLODE_C = 6,
    SOUND_EXPLODE_D = 7,
};

inline constexpr int kSoundSlotCount = 8;
inline constexpr int kSongCount = 5;

// The WAV file of each slot; five slots share the explosion so that up to five
// explosions can sound at once.
extern const char* const soundFiles[kSoundSlotCount];
// Song 0 is the title song, 1 to 4 the play songs.
extern const wchar_t* const songFiles[kSongCount];

extern std::int32_t pendingSound; // the slot the next PlaySoundEffect plays
extern std::int32_t soundOn;
extern std::int32_t musicOn;

// Plays the slot in pendingSound, unless sound effects are off.
void PlaySoundEffect();
// Starts song n from its beginning, unless music is off; false when it would not start.
bool PlaySong(int song);
void StopMusic();

bool InitMusic(platform::WindowHandle window);
bool InitSound(platform::WindowHandle window);
void ReleaseMusic();
void ReleaseSound();
