#pragma once
// The songs' recordings on disk: NAME.ogg beside each NAME.mid, made when the
// game is built. Each carries, as Vorbis comments, the key of the song it was
// recorded from and where its loop starts, so a song whose MIDI file has
// changed since finds no recording and is played live.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/sound/recorded_music.h"
#include "platform/sound/synth.h"

namespace platform {

inline constexpr const char* kSongKeyComment = "VELMORA2_SONG";
inline constexpr const char* kHeadComment = "VELMORA2_HEAD";
inline constexpr const char* kLoopComment = "VELMORA2_LOOP";

// Adds every whole recording in `folder` made at `sampleRate` to `library`,
// compressed; returns how many.
int LoadSongRecordings(const std::filesystem::path& folder, int sampleRate, web::RecordingLibrary& library);

// True when every song (.mid) in `folder` has its recording in `library`.
bool EverySongRecorded(const std::filesystem::path& folder, const web::RecordingLibrary& library);

// Plays each song from its recording in `musicFolder`, and a song without one
// through the synthesiser `live` makes. `live` is asked only when some song of
// the folder has no recording (made before the first song starts, so nothing
// of that song is lost while its instruments load), or when a song from
// elsewhere starts: a changed song still plays.
SynthFactory RecordingsFirst(std::filesystem::path musicFolder, SynthFactory live);

} // namespace platform
