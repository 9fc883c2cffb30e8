// Feeds arbitrary bytes to the MIDI parser and plays whatever it accepts: the
// sequencer drives the built-in synthesiser through a few buffers, looping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/sound/basic_synth.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/sequencer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto song = platform::ParseMidiFile({data, size});
    if (!song) {
        return 0;
    }
    auto sequence = std::make_shared<const platform::Sequence>(platform::MakeSequence(*song));
    for (std::size_t i = 1; i < sequence->events.size(); ++i) {
        if (sequence->events[i].micros < sequence->events[i - 1].micros) {
            std::abort(); // events must come in time order
        }
    }
    constexpr int kRate = 8000;
    constexpr int kFrames = 256;
    platform::BasicSynth synth(kRate);
    platform::Sequencer sequencer;
    sequencer.Start(sequence, 2, 4.0);
    std::vector<float> out(2 * kFrames);
    for (int buffer = 0; buffer < 12; ++buffer) {
        sequencer.Render(synth, out.data(), kFrames);
        for (float v : out) {
            if (!(v >= -64.0f && v <= 64.0f)) {
                std::abort(); // no NaN, no runaway level
            }
        }
    }
    sequencer.Stop();
    sequencer.Render(synth, out.data(), kFrames);
    return 0;
}
