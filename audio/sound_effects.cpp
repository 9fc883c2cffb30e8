/*
 * Opens DirectSound, gives each slot a buffer holding its WAV samples, and plays the slot named by
 * pendingSound. CreateSoundBuffers must run before FillSoundBuffers, since it opens the files and
 * sizes the buffers that the second one fills. A failing step leaves its text in audioErrorText,
 * which InitSound passes to AudioError. ReleaseSound also copes with a set-up that stopped
 * halfway, because unused entries stay null.
 */
#include "audio/sound_effects.h"

#include <cstdio>
#include <new>

#include "shell/error_box.h"

platform::DirectSound* directSound = nullptr;
platform::DirectSoundBuffer* soundBuffers[kSoundSlotCount] = {};
WaveFile* waveFiles[kSoundSlotCount] = {};
char audioErrorText[256] = {};

namespace {
void SetAudioError(const char* message) {
    std::snprintf(audioErrorText, sizeof audioErrorText, "%s", message);
}
} // namespace

bool InitSound(platform::WindowHandle window) {
    // Each step runs only if the one before it succeeded; every failure falls through to the
    // message below.
    if (platform::DirectSoundCreate(nullptr, &directSound, nullptr) != platform::DS_OK) {
        SetAudioError("DirectSoundCreate error");
    } else if (directSound->SetCooperativeLevel(window, platform::DSSCL_PRIORITY) != platform::DS_OK) {
        SetAudioError("SetCooperativeLevel error");
    } else if (CreateSoundBuffers() && FillSoundBuffers()) {
        return true;
    }
    AudioError(window, audioErrorText);
    return false;
}

bool CreateSoundBuffers() {
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        waveFiles[slot] = new (std::nothrow) WaveFile;
        if (waveFiles[slot] == nullptr) {
            SetAudioError("Create class error");
            return false;
        }
        if (!waveFiles[slot]->Open(soundFiles[slot])) {
            SetAudioError("Open file error");
            return false;
        }
        platform::SoundBufferDesc desc;
        desc.flags = platform::DSBCAPS_STATIC | platform::DSBCAPS_GLOBALFOCUS;
        // The buffer is exactly as long as the samples, which FillSoundBuffers relies on when it
        // locks GetSize() bytes.
        desc.bufferBytes = waveFiles[slot]->GetSize();
        desc.format = waveFiles[slot]->GetFormat();
        if (directSound->CreateSoundBuffer(&desc, &soundBuffers[slot], nullptr) != platform::DS_OK) {
            SetAudioError("Create buffer error");
            return false;
        }
    }
    return true;
}

bool FillSoundBuffers() {
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        const std::uint32_t n = waveFiles[slot]->GetSize();
        waveFiles[slot]->Reset();
        void* region1 = nullptr;
        void* region2 = nullptr;
        std::uint32_t bytes1 = 0;
        std::uint32_t bytes2 = 0;
        // A lock from offset 0 over the whole buffer cannot wrap, so region1 covers all n bytes
        // and the second region stays unused in Read and Unlock.
        if (soundBuffers[slot]->Lock(0, n, &region1, &bytes1, &region2, &bytes2, 0) != platform::DS_OK) {
            SetAudioError("Lock buffer error");
            return false;
        }
        waveFiles[slot]->Read(region1, n);
        soundBuffers[slot]->Unlock(region1, n, nullptr, 0);
    }
    return true;
}

void PlaySoundEffect() {
    if (soundOn == 0) {
        return;
    }
    // The explosion cuts off the bomb's own sound instead of playing over it.
    if (pendingSound == SOUND_EXPLODE && soundBuffers[SOUND_BOMB] != nullptr) {
        soundBuffers[SOUND_BOMB]->Stop();
    }
    platform::DirectSoundBuffer* buffer = soundBuffers[pendingSound];
    if (buffer != nullptr) {
        // Rewinding makes a sound that is still playing start again; Play alone would just let it
        // run on.
        buffer->SetCurrentPosition(0);
        buffer->Play(0, 0, 0);
    }
}

void ReleaseSound() {
    // The loops take references so that the null is stored in the array itself, which makes a
    // second call harmless.
    for (WaveFile*& file : waveFiles) {
        delete file;
        file = nullptr;
    }
    for (platform::DirectSoundBuffer*& buffer : soundBuffers) {
        if (buffer != nullptr) {
            buffer->Release();
            buffer = nullptr;
        }
    }
    if (directSound != nullptr) {
        directSound->Release();
        directSound = nullptr;
    }
}
