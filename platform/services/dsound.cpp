/*
 * Turns PCM sounds from the game into voices of the shared output's mixer. CreateSoundBuffer
 * checks the format and size and registers a voice that is still empty, Lock exposes the raw
 * bytes, and Unlock converts them and hands the samples to the voice; Play, Stop and
 * SetCurrentPosition then work on that voice alone. Voices are touched under AudioOutputLock
 * because the mixer uses them too. The sound object and each buffer acquire the output separately,
 * so they can be released in either order.
 */
#include "platform/services/dsound.h"

#include <new>
#include <vector>

#include "platform/services/audio_device.h"
#include "platform/services/audio_events.h"
#include "platform/services/audio_output.h"
#include "platform/services/file_mapping.h"
#include "platform/services/problems.h"
#include "platform/sound/mixer.h"
#include "platform/sound/pcm_format.h"
#include "platform/support/fault.h"

namespace platform {

namespace {
// The game's longest effect comes to under a megabyte in the output's format.
// A buffer whose converted sound would take more than this is refused, and so
// is one that would take all live buffers together past the total: a short
// file at a very low rate must not become hundreds of megabytes.
constexpr std::uint64_t kMaxConvertedBytes = 16u << 20;
constexpr std::uint64_t kMaxTotalConvertedBytes = 48u << 20;
constexpr std::uint32_t kKnownBufferFlags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS;

// Returned by reference so that creation can advance the number and ResetSoundBufferNumbers can
// clear it.
int& NextBufferNumber() {
    static int next = 0;
    return next;
}

// Bytes the live buffers hold or will hold in the output's format.
std::uint64_t& ConvertedBytesInUse() {
    static std::uint64_t bytes = 0;
    return bytes;
}
} // namespace

// Lives on the heap behind a pointer, so the voice keeps the address registered with the mixer.
// `bytes` is sized once at creation, which keeps the pointers given out by Lock valid.
// `convertedBytes` records what was charged to the total, so the destructor takes off the same
// amount.
struct DirectSoundBuffer::State {
    PcmFormat format;
    std::vector<std::uint8_t> bytes; // the sound in its own format, as filled through Lock
    MixerVoice voice;                // the same sound in the output's format
    std::uint64_t convertedBytes = 0;
    bool locked = false;
};

void ResetSoundBufferNumbers() {
    NextBufferNumber() = 0;
}

HResult DirectSoundCreate(const void* guid, DirectSound** object, const void* outer) {
    if (object == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *object = nullptr;
    if (auto failure = InjectedFailure("DirectSoundCreate", DSERR_NODRIVER)) {
        return *failure;
    }
    if (guid != nullptr || outer != nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (!AcquireAudioOutput()) {
        return DSERR_NODRIVER;
    }
    *object = new DirectSound();
    return DS_OK;
}

DirectSound::~DirectSound() {
    ReleaseAudioOutput();
}

// Nothing counts references: the first call destroys the object, so the answer is always 0.
std::uint32_t DirectSound::Release() {
    delete this;
    return 0;
}

HResult DirectSound::SetCooperativeLevel(WindowHandle window, std::uint32_t level) {
    if (auto failure = InjectedFailure("DirectSound.SetCooperativeLevel", DSERR_GENERIC)) {
        return *failure;
    }
    // The level check relies on the DSSCL constants running from 1 to 4 without a gap.
    if (!IsWindow(window) || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) {
        return DSERR_INVALIDPARAM;
    }
    window_ = window;
    level_ = level;
    return DS_OK;
}

HResult DirectSound::CreateSoundBuffer(const SoundBufferDesc* desc, DirectSoundBuffer** buffer,
                                       const void* outer) {
    if (buffer == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *buffer = nullptr;
    if (auto failure = InjectedFailure("DirectSound.CreateSoundBuffer", DSERR_GENERIC)) {
        return *failure;
    }
    // Any flag outside the known set refuses the call: 0x8002 passes, 0x8004 does not.
    if (desc == nullptr || outer != nullptr || desc->format == nullptr || desc->bufferBytes == 0 ||
        (desc->flags & ~kKnownBufferFlags) != 0) {
        return DSERR_INVALIDPARAM;
    }
    const WaveFormat& record = *desc->format;
    const PcmFormat format{record.channels, static_cast<int>(record.samplesPerSec), record.bitsPerSample,
                           record.blockAlign};
    // The rate is compared as the unsigned value in the record, because the int in `format` can
    // turn negative: 0xFFFFFFFF would become -1.
    if (record.formatTag != WAVE_FORMAT_PCM ||
        record.samplesPerSec > static_cast<std::uint32_t>(kMaxPcmRate) || !PlayablePcm(format)) {
        ReportProblem("the sound " + LastOpenedFileName() +
                      " is refused: not 8 or 16-bit PCM in one or two channels at 100 to 200000 Hz");
        return DSERR_BADFORMAT;
    }
    // An output frame is two 16-bit samples, 4 bytes, so 44100 frames count as 176400 bytes. The
    // size is worked out before anything is allocated, and in 64 bits so that the product does not
    // overflow.
    const std::uint64_t converted =
        static_cast<std::uint64_t>(ConvertedFrames(format, desc->bufferBytes, AudioOutputSampleRate())) * 4;
    if (converted > kMaxConvertedBytes) {
        ReportProblem("the sound " + LastOpenedFileName() + " is refused: over 16 MB at the output's rate");
        return DSERR_OUTOFMEMORY;
    }
    // The total includes buffers created but not yet filled, as they are charged at creation.
    if (ConvertedBytesInUse() + converted > kMaxTotalConvertedBytes) {
        ReportProblem("the sound " + LastOpenedFileName() +
                      " is refused: the sounds together would be over 48 MB at the output's rate");
        return DSERR_OUTOFMEMORY;
    }
    auto state = std::make_unique<DirectSoundBuffer::State>();
    state->format = format;
    state->convertedBytes = converted;
    try {
        // A new buffer holds silence, which is 0x80 for unsigned 8-bit samples and zero for signed
        // 16-bit ones.
        state->bytes.assign(desc->bufferBytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
    } catch (const std::bad_alloc&) {
        // Nothing has been acquired, charged or numbered yet, so there is nothing to undo.
        return DSERR_OUTOFMEMORY;
    }
    // The buffer's own hold on the output, given back in its destructor; it lets the buffer
    // outlive the DirectSound that made it.
    AcquireAudioOutput();
    ConvertedBytesInUse() += converted;
    auto* created = new DirectSoundBuffer(std::move(state), NextBufferNumber()++);
    {
        AudioOutputLock lock;
        OutputMixer().AddVoice(&created->state_->voice);
    }
    *buffer = created;
    return DS_OK;
}

DirectSoundBuffer::DirectSoundBuffer(std::unique_ptr<State> state, int number)
    : state_(std::move(state)), number_(number) {}

DirectSoundBuffer::~DirectSoundBuffer() {
    {
        // The voice leaves the mixer before `state_` is freed; otherwise the mixer would be left
        // with a dangling pointer. The output is given back last.
        AudioOutputLock lock;
        OutputMixer().RemoveVoice(&state_->voice);
    }
    ConvertedBytesInUse() -= state_->convertedBytes;
    ReleaseAudioOutput();
}

std::uint32_t DirectSoundBuffer::Release() {
    delete this;
    return 0;
}

HResult DirectSoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** region1,
                                std::uint32_t* bytes1, void** region2, std::uint32_t* bytes2,
                                std::uint32_t /*flags*/) {
    if (auto failure = InjectedFailure("SoundBuffer.Lock", DSERR_GENERIC)) {
        return *failure;
    }
    const auto size = static_cast<std::uint32_t>(state_->bytes.size());
    if (region1 == nullptr || bytes1 == nullptr || offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    if (state_->locked) {
        return DSERR_INVALIDCALL;
    }
    // In a buffer of 1000 bytes, a lock of 300 at offset 900 gives 100 bytes there and 200 from
    // the start.
    const std::uint32_t first = std::min(bytes, size - offset);
    // A range that wraps is refused without a second region, rather than quietly shortened.
    if (first < bytes && (region2 == nullptr || bytes2 == nullptr)) {
        return DSERR_INVALIDPARAM;
    }
    *region1 = state_->bytes.data() + offset;
    *bytes1 = first;
    if (region2 != nullptr && bytes2 != nullptr) {
        *region2 = first < bytes ? state_->bytes.data() : nullptr;
        *bytes2 = bytes - first;
    }
    state_->locked = true;
    return DS_OK;
}

// The sizes passed in are ignored: the whole buffer is converted however little of it was locked.
HResult DirectSoundBuffer::Unlock(void* region1, std::uint32_t /*bytes1*/, void* /*region2*/,
                                  std::uint32_t /*bytes2*/) {
    if (auto failure = InjectedFailure("SoundBuffer.Unlock", DSERR_GENERIC)) {
        return *failure;
    }
    if (!state_->locked || region1 == nullptr) {
        return DSERR_INVALIDCALL;
    }
    // Cleared before the conversion, so a failed one leaves the buffer ready to be locked again
    // and the voice with its earlier samples.
    state_->locked = false;
    std::vector<std::int16_t> converted;
    if (!ConvertForOutput(state_->format, state_->bytes.data(), state_->bytes.size(), &converted)) {
        return DSERR_GENERIC;
    }
    // Conversion is finished by now, so the lock covers only a swap. The old samples end up in
    // `converted`, which is destroyed after the lock is released.
    AudioOutputLock lock;
    state_->voice.samples.swap(converted);
    return DS_OK;
}

HResult DirectSoundBuffer::SetCurrentPosition(std::uint32_t position) {
    if (auto failure = InjectedFailure("SoundBuffer.SetCurrentPosition", DSERR_GENERIC)) {
        return *failure;
    }
    // A position equal to the size is allowed; it means the end, from which Play goes back to the
    // start.
    if (position > state_->bytes.size()) {
        return DSERR_INVALIDPARAM;
    }
    const std::size_t frame = ConvertedFrames(state_->format, position, AudioOutputSampleRate());
    AudioOutputLock lock;
    state_->voice.frame = frame;
    return DS_OK;
}

HResult DirectSoundBuffer::Play(std::uint32_t /*reserved*/, std::uint32_t /*priority*/, std::uint32_t flags) {
    if (auto failure = InjectedFailure("SoundBuffer.Play", DSERR_GENERIC)) {
        return *failure;
    }
    if (flags != 0) {
        return DSERR_INVALIDPARAM;
    }
    {
        AudioOutputLock lock;
        MixerVoice& voice = state_->voice;
        // Two samples make a frame, so 2000 samples end at frame 1000. A voice short of its end is
        // not rewound: starting over takes SetCurrentPosition(0) before Play.
        if (voice.frame >= voice.samples.size() / 2) {
            voice.frame = 0;
        }
        // A sound that was silent starts afresh: an output that mixes ahead
        // may still fit its start into what it has already handed out.
        voice.started = voice.started || (!voice.playing && !voice.samples.empty());
        // Has to follow the line above, which still needs the old value of `playing`. A buffer
        // that was never unlocked has no samples and stays silent.
        voice.playing = !voice.samples.empty();
    }
    ReportAudioEvent(AudioEventKind::SoundStart, number_);
    return DS_OK;
}

HResult DirectSoundBuffer::Stop() {
    if (auto failure = InjectedFailure("SoundBuffer.Stop", DSERR_GENERIC)) {
        return *failure;
    }
    bool wasPlaying = false;
    {
        AudioOutputLock lock;
        wasPlaying = state_->voice.playing;
        // The frame is left where it is, so a later Play goes on from there.
        state_->voice.playing = false;
    }
    // Stopping a silent buffer succeeds without an event.
    if (wasPlaying) {
        ReportAudioEvent(AudioEventKind::SoundStop, number_);
    }
    return DS_OK;
}

bool DirectSoundBuffer::Playing() const {
    AudioOutputLock lock;
    return state_->voice.playing;
}

} // namespace platform
