#pragma once
// Renders a song as the game's recordings hold it: through our sequencer into
// FluidSynth, the start of the first pass and one steady pass to loop.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/sequencer.h"
#include "platform/sound/synth.h"

namespace render_music {

// Debian's larger General MIDI set, which every recording is made through.
inline constexpr const char* kRecordingSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct SongRender {
    std::vector<float> stereo; // head, then the loop; interleaved, full scale +-1.0
    std::uint64_t headFrames = 0;
    std::uint64_t loopFrames = 0;
    double driftDecibels = 0.0; // how far the pass after the loop strays from it
};

SongRender RenderSong(platform::Synth& synth, const platform::Sequence& song);

// A song of a MUSIC folder as recorded.
struct RecordedSong {
    std::string name;       // its file's name without ".mid"
    std::uint64_t key = 0;  // the key of the song its MIDI file holds
    double songSeconds = 0; // the song's own length
    SongRender render;
};

// Renders every song (.mid) of `folder` at `rate` through `soundFont`, side by
// side, in name order; empty, with the reason in `error`, when one fails.
std::vector<RecordedSong> RecordFolder(const std::string& folder, const std::string& soundFont, int rate,
                                       std::string* error);

// What a recording's line on the console says.
std::string Describe(const RecordedSong& song, int rate);

} // namespace render_music
