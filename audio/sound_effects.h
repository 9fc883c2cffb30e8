#pragma once
// The sound-effect back end: one static sound buffer per slot, filled once at
// start-up from the slot's WAV file.
#include "audio/audio_cues.h"
#include "audio/wave_file.h"
#include "platform/services/dsound.h"

extern platform::DirectSound* directSound;
extern platform::DirectSoundBuffer* soundBuffers[kSoundSlotCount];
extern WaveFile* waveFiles[kSoundSlotCount];
extern char audioErrorText[256];

bool CreateSoundBuffers();
bool FillSoundBuffers();
