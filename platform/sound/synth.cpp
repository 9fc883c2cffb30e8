/*
 * Creates the music synthesiser through a replaceable factory, or a BasicSynth while none is set;
 * the factory is a function-local static, so it exists before its first use.
 */
#include "platform/sound/synth.h"

#include <utility>

#include "platform/sound/basic_synth.h"

namespace platform {

namespace {
SynthFactory& Factory() {
    static SynthFactory factory;
    return factory;
}
} // namespace

void SetSynthFactory(SynthFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<Synth> CreateMusicSynth(int sampleRate) {
    if (Factory()) {
        return Factory()(sampleRate);
    }
    return std::make_unique<BasicSynth>(sampleRate);
}

} // namespace platform
