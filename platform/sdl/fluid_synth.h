#pragma once
// The desktop's music synthesiser: FluidSynth with a General MIDI soundfont
// from the system's soundfont folder. Only the synthesiser is used; songs are
// sequenced by our own sequencer.
#include <memory>
#include <string>

#include "platform/sound/synth.h"

namespace platform::sdl {

inline constexpr const char* kSoundFontDirectory = "/usr/share/sounds/sf2/";

// The soundfont to load from `directory`: "default-GM.sf2" first, then the
// General MIDI fonts the system packages install, then any other ".sf2" in
// name order. Empty when there is none.
std::string FindSoundFont(const std::string& directory = kSoundFontDirectory);

// FluidSynth with `soundFont` loaded, rendering at `sampleRate`; nullptr when
// the synthesiser cannot be made or the soundfont does not load.
std::unique_ptr<Synth> CreateFluidSynth(const std::string& soundFont, int sampleRate);

// Makes FluidSynth with the soundfont found in `directory` for the music
// performance; with none there the performance cannot start. The soundfont
// loads on a thread of its own while the game goes on; the song starts once it
// is in. FluidSynth's own messages go to the debugger channel instead of
// standard error from the first call on.
SynthFactory FluidSynthFactory(const std::string& directory = kSoundFontDirectory);

} // namespace platform::sdl
