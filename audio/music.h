#pragma once
// The music back end: five songs loaded once as segments, one performance that
// plays them, each repeating without end.
#include "audio/audio_cues.h"
#include "platform/services/dmusic.h"

extern platform::IDirectMusicLoader* musicLoader;
extern platform::IDirectMusicPerformance* musicPerformance;
extern platform::IDirectMusicSegment* songSegments[kSongCount];

bool LoadSongs();
bool InitPerformance();
