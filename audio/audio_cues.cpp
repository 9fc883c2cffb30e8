/*
 * Holds the file tables and the shared audio state; each entry's position is its slot or song
 * number, so songFiles[2] is skymusic.mid.
 */
#include "audio/audio_cues.h"

const char* const soundFiles[kSoundSlotCount] = {
    "SOUND/explode.wav", "SOUND/start.wav",   "SOUND/button.wav",  "SOUND/bomb.wav",
    "SOUND/explode.wav", "SOUND/explode.wav", "SOUND/explode.wav", "SOUND/explode.wav",
};

const wchar_t* const songFiles[kSongCount] = {
    L"MUSIC/test.mid", L"MUSIC/Pilot.mid", L"MUSIC/skymusic.mid", L"MUSIC/guitar.mid", L"MUSIC/skymusic2.mid",
};

std::int32_t pendingSound = 0;
std::int32_t soundOn = 1;
std::int32_t musicOn = 1;
