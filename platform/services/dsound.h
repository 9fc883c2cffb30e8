#pragma once
// Sound effects: a sound object on the shared audio output, and static sound
// buffers that hold one sound each. A buffer's samples are converted into the
// output's format once, when it is unlocked after filling; playing it costs a
// rewind and a start. Every buffer is one voice of the mixer: playing it again
// moves that voice, it never adds a second copy.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/services/window.h"
#include "platform/support/live_count.h"
#include "platform/support/result.h"

namespace platform {

inline constexpr std::uint32_t DSSCL_NORMAL = 1;
inline constexpr std::uint32_t DSSCL_PRIORITY = 2;
inline constexpr std::uint32_t DSSCL_EXCLUSIVE = 3;
inline constexpr std::uint32_t DSSCL_WRITEPRIMARY = 4;

inline constexpr std::uint32_t DSBCAPS_STATIC = 0x0002;
inline constexpr std::uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

inline constexpr HResult DSERR_ALLOCATED = static_cast<HResult>(0x8878000Au);
inline constexpr HResult DSERR_INVALIDCALL = static_cast<HResult>(0x88780032u);
inline constexpr HResult DSERR_NODRIVER = static_cast<HResult>(0x88780078u);
inline constexpr HResult DSERR_OUTOFMEMORY = E_OUTOFMEMORY;

// The PCM format record, laid out as a WAV file stores it (little-endian), so a
// pointer into a mapped file can be used in place. `extraSize` has no meaning for PCM.
struct WaveFormat {
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t extraSize;
};
static_assert(offsetof(WaveFormat, samplesPerSec) == 4 && offsetof(WaveFormat, bitsPerSample) == 14 &&
              offsetof(WaveFormat, extraSize) == 16);

struct SoundBufferDesc {
    std::uint32_t flags = 0;       // DSBCAPS_STATIC, DSBCAPS_GLOBALFOCUS
    std::uint32_t bufferBytes = 0; // bytes of sound in `format`
    const WaveFormat* format = nullptr;
};

class DirectSoundBuffer;

class DirectSound {
  public:
    HResult SetCooperativeLevel(WindowHandle window, std::uint32_t level);
    // Fails with DSERR_BADFORMAT for a record the mixer cannot play: not PCM,
    // no or more than two channels, a width other than 8 or 16 bits, a block
    // alignment that does not match, a rate outside 100 to 200000.
    HResult CreateSoundBuffer(const SoundBufferDesc* desc, DirectSoundBuffer** buffer, const void* outer);
    std::uint32_t Release();

    DirectSound(const DirectSound&) = delete;
    DirectSound& operator=(const DirectSound&) = delete;

  private:
    friend HResult DirectSoundCreate(const void*, DirectSound**, const void*);
    DirectSound() = default;
    ~DirectSound();

    WindowHandle window_ = nullptr;
    std::uint32_t level_ = 0;
    LiveCount<DirectSound> alive_;
};

class DirectSoundBuffer {
  public:
    // Gives the buffer's bytes from `offset`; a range past the end continues at the start.
    HResult Lock(std::uint32_t offset, std::uint32_t bytes, void** region1, std::uint32_t* bytes1,
                 void** region2, std::uint32_t* bytes2, std::uint32_t flags);
    // Converts the whole buffer into the output's format.
    HResult Unlock(void* region1, std::uint32_t bytes1, void* region2, std::uint32_t bytes2);
    // Byte offset in the buffer's own format where the next play starts.
    HResult SetCurrentPosition(std::uint32_t position);
    // Plays once from the current position (flags 0; looping is not offered).
    HResult Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags);
    HResult Stop();
    std::uint32_t Release();

    bool Playing() const;
    int Number() const { return number_; } // creation order since ResetSoundBufferNumbers

    DirectSoundBuffer(const DirectSoundBuffer&) = delete;
    DirectSoundBuffer& operator=(const DirectSoundBuffer&) = delete;

  private:
    friend class DirectSound;
    struct State;
    DirectSoundBuffer(std::unique_ptr<State> state, int number);
    ~DirectSoundBuffer();

    std::unique_ptr<State> state_;
    int number_;
    LiveCount<DirectSoundBuffer> alive_;
};

// `guid` must be empty (the default device). Fails with DSERR_NODRIVER when no
// audio output opens.
HResult DirectSoundCreate(const void* guid, DirectSound** object, const void* outer);

// Buffers created from now on are numbered from 0 again.
void ResetSoundBufferNumbers();

// Sound objects and buffers alive now, for checking that everything is given back.
inline int LiveSoundObjects() {
    return LiveCount<DirectSound>::Alive();
}
inline int LiveSoundBuffers() {
    return LiveCount<DirectSoundBuffer>::Alive();
}

} // namespace platform
