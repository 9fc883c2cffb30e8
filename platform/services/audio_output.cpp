/*
 * Connects effects and music to one installed device through a counted open and close. The first
 * AcquireAudioOutput opens the device, later ones add a user, and the last release closes it. The
 * render functions forward the device's requests to the shared mixer, and SetMusicSource changes
 * that mixer under an AudioOutputLock so the device is not rendering meanwhile.
 */
#include "platform/services/audio_output.h"

#include <algorithm>
#include <vector>

#include "platform/services/audio_device.h"
#include "platform/sound/mixer.h"

namespace platform {

namespace {
// Each lock remembers the device it locked, so it unlocks the same one even if
// the output opened meanwhile.
std::vector<AudioDevice*>& LockedDevices() {
    thread_local std::vector<AudioDevice*> locked = [] {
        std::vector<AudioDevice*> v;
        // Up to eight nested locks on a thread need no further allocation.
        v.reserve(8);
        return v;
    }();
    return locked;
}

struct Output {
    AudioDevice* device = nullptr;
    int users = 0;
    bool open = false;
    int sampleRate = 0;
    int bufferFrames = 0;
};

// Never destroyed: if the process ends abruptly (the X server goes away and
// exit() runs) the device's thread may still be rendering through it.
Output& TheOutput() {
    static Output* output = new Output;
    return *output;
}

void CloseOutput(Output& output) {
    if (output.open) {
        output.device->Close();
    }
    output.open = false;
    output.users = 0;
    output.sampleRate = 0;
    output.bufferFrames = 0;
}
} // namespace

bool AudioDevice::ConvertPcm(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes,
                             int outputRate, std::vector<std::int16_t>* out) {
    ConvertPcmToOutput(format, data, bytes, outputRate, out);
    return true;
}

void SetAudioDevice(AudioDevice* device) {
    Output& output = TheOutput();
    // Closing comes before the pointer changes, because Close has to reach the old device.
    CloseOutput(output);
    output.device = device;
}

bool AcquireAudioOutput() {
    Output& output = TheOutput();
    if (!output.open) {
        if (output.device == nullptr) {
            return false;
        }
        int rate = 0;
        int frames = 0;
        // The device may ask for samples before Open returns, so the limiter is reset first.
        OutputMixer().ResetLimiter();
        if (!output.device->Open(&rate, &frames)) {
            return false;
        }
        output.open = true;
        output.sampleRate = rate;
        output.bufferFrames = frames;
    }
    ++output.users;
    return true;
}

void ReleaseAudioOutput() {
    Output& output = TheOutput();
    // The count is tested before it is lowered, so an extra release at zero changes nothing.
    if (output.users > 0 && --output.users == 0) {
        CloseOutput(output);
    }
}

bool AudioOutputOpen() {
    return TheOutput().open;
}
int AudioOutputSampleRate() {
    return TheOutput().sampleRate;
}
int AudioOutputBufferFrames() {
    return TheOutput().bufferFrames;
}

void SetMusicSource(MusicSource* source) {
    AudioOutputLock lock;
    OutputMixer().SetMusic(source);
}

bool ConvertForOutput(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes,
                      std::vector<std::int16_t>* out) {
    Output& output = TheOutput();
    // The open test comes first because the device pointer may be null while the output is closed.
    return output.open && output.device->ConvertPcm(format, data, bytes, output.sampleRate, out);
}

void RenderAudioOutput(std::int16_t* out, int frames, int sampleRate) {
    OutputMixer().Render(out, frames, sampleRate);
}

bool RenderAudioOutputWithStarts(std::int16_t* out, int frames, std::int16_t* early, int earlyFrames,
                                 int sampleRate) {
    return OutputMixer().RenderWithStarts(out, frames, early, earlyFrames, sampleRate);
}

void SkipAudioOutput(std::uint64_t frames, int sampleRate) {
    OutputMixer().Skip(frames, sampleRate);
}

AudioOutputLock::AudioOutputLock() {
    Output& output = TheOutput();
    // With no open output nothing is locked, but a null entry is still pushed, so the destructor
    // has one entry to pop for each lock. Locks on a thread must end in reverse order of their
    // creation, as scoped objects do.
    AudioDevice* device = output.open ? output.device : nullptr;
    if (device != nullptr) {
        device->Lock();
    }
    LockedDevices().push_back(device);
}

AudioOutputLock::~AudioOutputLock() {
    auto& locked = LockedDevices();
    AudioDevice* device = locked.back();
    locked.pop_back();
    if (device != nullptr) {
        device->Unlock();
    }
}

} // namespace platform
