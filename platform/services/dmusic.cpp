/*
 * Carries a song from a MIDI file to the shared audio output behind COM-style calls. The loader
 * turns a file into a sequence held by a segment, PlaySegment gives that sequence to the
 * sequencer, and RenderMusic drives the synthesiser with it and adds the sound to the output's
 * mix. The order of calls is CoInitialize, CoCreateInstance, Init, AddPort, PlaySegment; a step
 * taken too early is refused. What rendering reads is changed under AudioOutputLock, while the
 * object counts, the COM depth and the segment numbers sit in one process-wide state without a
 * lock.
 */
#include "platform/services/dmusic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/services/audio_events.h"
#include "platform/services/problems.h"
#include "platform/sound/midi_file.h"
#include "platform/support/fault.h"

namespace platform {

namespace {
const char* MidiLoadErrorText(MidiLoadError error) {
    switch (error) {
    case MidiLoadError::None:
        return "no error";
    case MidiLoadError::Missing:
        return "there is no such file";
    case MidiLoadError::Unreadable:
        return "the file cannot be read";
    case MidiLoadError::TooLarge:
        return "the file is over 4 MB";
    case MidiLoadError::NotASong:
        return "not a MIDI song the game can play";
    }
    // The switch has no default, so an error without a case of its own gets this general wording.
    return "damaged";
}
} // namespace

namespace {

// A search directory may be as long as a path can be; only object file names
// are held to DMUS_MAX_FILENAME.
constexpr std::size_t kMaxDirectory = 32768;

struct MusicState {
    MusicObjectCounts counts;
    int nextSegmentIndex = 0;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
MusicState& State() {
    static MusicState state;
    return state;
}

// One byte per wide character, as the game's own conversion made them.
bool ToBytes(const wchar_t* text, std::size_t limit, std::string& out) {
    out.clear();
    // The limit includes the terminating zero: with DMUS_MAX_FILENAME at 260 the longest name
    // accepted has 259 characters.
    for (std::size_t i = 0; i < limit; ++i) {
        const wchar_t c = text[i];
        if (c == L'\0') {
            return true;
        }
        // The cast turns a negative character into a huge number, so one comparison refuses it as
        // well.
        if (static_cast<std::uint32_t>(c) > 0xFF) { // wchar_t is signed 32-bit on Linux, 16-bit on Windows
            return false;
        }
        out.push_back(static_cast<char>(c));
    }
    return false; // no terminating zero inside the field
}

// Parameters arrive as untyped pointers; copying the bytes avoids assuming that they are aligned.
std::int32_t ReadInt32(const void* data) {
    std::int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

float ReadFloat(const void* data) {
    float value = 0.0f;
    std::memcpy(&value, data, sizeof value);
    return value;
}

constexpr double kMinTempoFactor = 0.01;
constexpr double kMaxTempoFactor = 100.0;

} // namespace

HResult CoInitialize(void* reserved) {
    if (auto failure = InjectedFailure("CoInitialize", E_FAIL)) {
        return *failure;
    }
    if (reserved != nullptr) {
        return E_INVALIDARG;
    }
    // The first call finds depth 0 and gives S_OK, a nested one gives S_FALSE. Both raise the
    // depth, so each needs its own CoUninitialize; the failures above leave the depth alone.
    return State().counts.comDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    auto& state = State();
    ++state.counts.comUninitializeCalls;
    // A surplus call is counted above but cannot push the depth below zero. Numbering restarts
    // only when the last level closes.
    if (state.counts.comDepth > 0 && --state.counts.comDepth == 0) {
        state.nextSegmentIndex = 0;
    }
}

namespace {
// Shared by both CoCreateInstance overloads; it only decides the result and creates nothing.
// CLSCTX_INPROC is 3, so either of its two bits is enough: context 1 passes, context 4 is refused.
HResult CheckCreate(const Guid& classId, void* outer, std::uint32_t context, const Guid& interfaceId,
                    const Guid& wantClass, const Guid& wantInterface, const void* out) {
    if (auto failure = InjectedFailure("CoCreateInstance", E_FAIL)) {
        return *failure;
    }
    if (out == nullptr || outer != nullptr || (context & CLSCTX_INPROC) == 0) {
        return E_INVALIDARG;
    }
    if (State().counts.comDepth == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (classId != wantClass || interfaceId != wantInterface) {
        return E_NOINTERFACE;
    }
    return S_OK;
}
} // namespace

// The type of `out` picks the overload, and each overload accepts one class. Asking for a
// performance through a loader pointer therefore ends in E_NOINTERFACE.
HResult CoCreateInstance(const Guid& classId, void* outer, std::uint32_t context, const Guid& interfaceId,
                         IDirectMusicLoader** out) {
    const HResult result = CheckCreate(classId, outer, context, interfaceId, CLSID_DirectMusicLoader,
                                       IID_IDirectMusicLoader, out);
    // CheckCreate has already refused a null `out`, but the result still must not be written
    // through it. On other failures the caller's pointer becomes null.
    if (out != nullptr) {
        *out = Succeeded(result) ? new IDirectMusicLoader() : nullptr;
    }
    return result;
}

HResult CoCreateInstance(const Guid& classId, void* outer, std::uint32_t context, const Guid& interfaceId,
                         IDirectMusicPerformance** out) {
    const HResult result = CheckCreate(classId, outer, context, interfaceId, CLSID_DirectMusicPerformance,
                                       IID_IDirectMusicPerformance, out);
    if (out != nullptr) {
        *out = Succeeded(result) ? new IDirectMusicPerformance() : nullptr;
    }
    return result;
}

// ---- segments

IDirectMusicSegment::IDirectMusicSegment(std::shared_ptr<const Sequence> sequence, int index)
    : sequence_(std::move(sequence)), index_(index) {
    ++State().counts.segments;
}

IDirectMusicSegment::~IDirectMusicSegment() {
    --State().counts.segments;
}

HResult IDirectMusicSegment::SetRepeats(std::uint32_t repeats) {
    if (auto failure = InjectedFailure("Segment.SetRepeats", E_FAIL)) {
        return *failure;
    }
    // Only stored here. PlaySegment reads it when the song starts, so a change made later counts
    // from the next start.
    repeats_ = repeats;
    return S_OK;
}

// There is no reference count: the first Release destroys the object, and the pointer must not be
// used again.
void IDirectMusicSegment::Release() {
    delete this;
}

// ---- loader

IDirectMusicLoader::IDirectMusicLoader() {
    ++State().counts.loaders;
}

IDirectMusicLoader::~IDirectMusicLoader() {
    --State().counts.loaders;
}

HResult IDirectMusicLoader::SetSearchDirectory(const Guid& classId, const wchar_t* path, bool /*clear*/) {
    if (auto failure = InjectedFailure("Loader.SetSearchDirectory", E_FAIL)) {
        return *failure;
    }
    if (path == nullptr || (classId != GUID_DirectMusicAllTypes && classId != CLSID_DirectMusicSegment)) {
        return E_INVALIDARG;
    }
    std::string directory;
    if (!ToBytes(path, kMaxDirectory, directory) || directory.empty()) {
        return E_INVALIDARG;
    }
    // With an error code the check does not throw; a path that cannot be examined simply counts as
    // no directory.
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::path(directory), error)) {
        return E_FAIL;
    }
    // Reached only when every check has passed, so a refused call leaves the earlier directory in
    // force.
    searchDirectory_ = std::move(directory);
    return S_OK;
}

HResult IDirectMusicLoader::GetObject(const DMUS_OBJECTDESC* description, const Guid& interfaceId,
                                      IDirectMusicSegment** out) {
    if (auto failure = InjectedFailure("Loader.GetObject", E_FAIL)) {
        return *failure;
    }
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    if (description == nullptr || (description->validData & DMUS_OBJ_FILENAME) == 0) {
        return E_INVALIDARG;
    }
    // The class is optional: it is compared only when the description marks it as valid.
    if ((description->validData & DMUS_OBJ_CLASS) != 0 &&
        description->guidClass != CLSID_DirectMusicSegment) {
        return E_NOINTERFACE;
    }
    if (interfaceId != IID_IDirectMusicSegment) {
        return E_NOINTERFACE;
    }
    std::string name;
    if (!ToBytes(description->fileName, DMUS_MAX_FILENAME, name) || name.empty()) {
        return E_INVALIDARG;
    }
    // Taking the first character is allowed because an empty name was refused above.
    const bool fullPath = (description->validData & DMUS_OBJ_FULLPATH) != 0 || name.front() == '/';
    std::string path = name;
    // Directory "music" and name "a.mid" give "music/a.mid"; "music/" gives the same, as the slash
    // is added only when absent. Without a search directory the name is used as it stands.
    if (!fullPath && !searchDirectory_.empty()) {
        path = searchDirectory_;
        if (path.back() != '/') {
            path.push_back('/');
        }
        path += name;
    }
    MidiLoadError error = MidiLoadError::None;
    auto song = LoadMidiFile(path.c_str(), &error);
    if (!song) {
        ReportProblem("the song " + path + " is refused: " + MidiLoadErrorText(error));
        ReportProblem("the game plays silent: without its songs it starts neither music nor sound effects");
        return E_FAIL;
    }
    // A song that was refused never gets here, so it uses up no segment number.
    auto sequence = std::make_shared<const Sequence>(MakeSequence(*song));
    *out = new IDirectMusicSegment(std::move(sequence), State().nextSegmentIndex++);
    return S_OK;
}

void IDirectMusicLoader::Release() {
    delete this;
}

// ---- performance

IDirectMusicPerformance::IDirectMusicPerformance() {
    ++State().counts.performances;
}

// Closing down here detaches the music source and gives back the output even when the owner never
// called CloseDown.
IDirectMusicPerformance::~IDirectMusicPerformance() {
    CloseDown();
    --State().counts.performances;
}

HResult IDirectMusicPerformance::Init(void** directMusic, void* directSound, WindowHandle /*window*/) {
    if (auto failure = InjectedFailure("Performance.Init", E_FAIL)) {
        return *failure;
    }
    if (directMusic != nullptr || directSound != nullptr) {
        return E_INVALIDARG;
    }
    // A second Init needs a CloseDown first; otherwise the output would be acquired twice and
    // given back once.
    if (initialised_) {
        return E_FAIL;
    }
    if (!AcquireAudioOutput()) {
        return E_FAIL;
    }
    auto synth = CreateMusicSynth(AudioOutputSampleRate());
    if (!synth) {
        // Balances the acquisition above, since CloseDown does nothing while `initialised_` is
        // false.
        ReleaseAudioOutput();
        return E_FAIL;
    }
    // Two interleaved channels for 1024 frames make 2048 floats. The size is set before the source
    // is registered, so rendering has no need to allocate.
    scratch_.assign(2 * kChunkFrames, 0.0f);
    {
        AudioOutputLock lock;
        synth_ = std::move(synth);
        sequencer_.Clear();
        playingIndex_ = -1;
        // Volume and tempo return to their defaults in Init, so SetGlobalParam has to be called
        // after it to have an effect.
        gain_ = 1.0f;
        audible_ = false;
    }
    portAdded_ = false;
    tempoFactor_ = 1.0;
    initialised_ = true;
    // Registered last, when the synthesiser, the scratch buffer and the flags are all in place for
    // the first render.
    SetMusicSource(this);
    return S_OK;
}

HResult IDirectMusicPerformance::SetGlobalParam(const Guid& parameter, const void* data, std::uint32_t size) {
    if (auto failure = InjectedFailure("Performance.SetGlobalParam", E_INVALIDARG)) {
        return *failure;
    }
    if (data == nullptr || size != 4) {
        return E_INVALIDARG;
    }
    if (parameter == GUID_PerfAutoDownload) {
        return S_OK;
    }
    if (parameter == GUID_PerfMasterVolume) {
        // Hundredths of a decibel become a linear factor: 0 gives 1.0, -2000 gives 0.1 and -600
        // about 0.5. The power is worked out before the lock is taken, which keeps the lock short.
        const float gain = static_cast<float>(std::pow(10.0, ReadInt32(data) / 2000.0));
        AudioOutputLock lock;
        gain_ = gain;
        return S_OK;
    }
    if (parameter == GUID_PerfMasterTempo) {
        const double factor = ReadFloat(data);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(factor >= kMinTempoFactor && factor <= kMaxTempoFactor)) {
            return E_INVALIDARG;
        }
        // PlaySegment passes the factor on at the start of a song, so a song already playing keeps
        // its tempo.
        tempoFactor_ = factor;
        return S_OK;
    }
    return E_INVALIDARG;
}

HResult IDirectMusicPerformance::AddPort(void* port) {
    if (auto failure = InjectedFailure("Performance.AddPort", E_FAIL)) {
        return *failure;
    }
    if (port != nullptr) {
        return E_INVALIDARG;
    }
    if (!initialised_) {
        return E_FAIL;
    }
    // `portAdded_` is what PlaySegment checks; `audible_` is its counterpart for rendering and so
    // changes under the lock.
    portAdded_ = true;
    AudioOutputLock lock;
    audible_ = true;
    return S_OK;
}

HResult IDirectMusicPerformance::PlaySegment(IDirectMusicSegment* segment, std::uint32_t /*flags*/,
                                             std::int64_t /*startTime*/, void** segmentState) {
    if (auto failure = InjectedFailure("Performance.PlaySegment", E_FAIL)) {
        return *failure;
    }
    if (segment == nullptr || segmentState != nullptr) {
        return E_INVALIDARG;
    }
    if (!initialised_ || !portAdded_) {
        return E_FAIL;
    }
    {
        // The sequence and its index change under one lock, so Stop cannot compare against the
        // index of a song already replaced.
        AudioOutputLock lock;
        sequencer_.Start(segment->Song(), segment->Repeats(), tempoFactor_);
        playingIndex_ = segment->Index();
    }
    ReportAudioEvent(AudioEventKind::SongStart, segment->Index());
    return S_OK;
}

HResult IDirectMusicPerformance::Stop(IDirectMusicSegment* segment, void* /*segmentState*/,
                                      std::int64_t /*time*/, std::uint32_t /*flags*/) {
    if (!initialised_) {
        return S_OK;
    }
    bool silenced = false;
    {
        AudioOutputLock lock;
        if (segment == nullptr || segment->Index() == playingIndex_) {
            // Read before stopping, because a song that ran out by itself leaves `playingIndex_`
            // set. Stopping it then is harmless and reports no event.
            silenced = sequencer_.Playing();
            sequencer_.Stop();
            playingIndex_ = -1;
        }
    }
    if (silenced) {
        ReportAudioEvent(AudioEventKind::MusicStop, -1);
    }
    return S_OK;
}

HResult IDirectMusicPerformance::CloseDown() {
    if (!initialised_) {
        return S_OK;
    }
    // The source is detached first, so the output stops asking for music before its parts are
    // taken away.
    SetMusicSource(nullptr);
    std::unique_ptr<Synth> synth;
    {
        AudioOutputLock lock;
        sequencer_.Clear();
        playingIndex_ = -1;
        audible_ = false;
        // Moved out under the lock but destroyed after it, so freeing the synthesiser does not
        // hold up the audio thread.
        synth = std::move(synth_);
    }
    synth.reset();
    ReleaseAudioOutput();
    initialised_ = false;
    portAdded_ = false;
    return S_OK;
}

void IDirectMusicPerformance::Release() {
    delete this;
}

// Takes no lock itself though it reads guarded fields, so the caller must hold the output lock.
void IDirectMusicPerformance::RenderMusic(float* mix, int frames, int /*sampleRate*/) {
    if (!audible_ || !synth_ || !synth_->Ready()) {
        return;
    }
    float* scratch = scratch_.data();
    for (int done = 0; done < frames;) {
        // Works in pieces that fit the scratch buffer: 2500 frames are rendered as 1024, 1024 and
        // 452.
        const int chunk = std::min(frames - done, kChunkFrames);
        sequencer_.Render(*synth_, scratch, chunk);
        float* out = mix + 2 * done;
        for (int i = 0; i < 2 * chunk; ++i) {
            // Added, not assigned, so that whatever the mix already holds stays audible.
            out[i] += scratch[i] * gain_;
        }
        done += chunk;
    }
}

// Moves the song on without producing sound, under the same conditions as RenderMusic, so both
// agree on when song time passes.
void IDirectMusicPerformance::SkipMusic(std::uint64_t frames, int /*sampleRate*/) {
    // Until the instruments are in, the song is held at its start.
    if (audible_ && synth_ && synth_->Ready()) {
        sequencer_.Skip(*synth_, frames);
    }
}

bool IDirectMusicPerformance::SongPlaying() const {
    AudioOutputLock lock;
    return sequencer_.Playing();
}

float IDirectMusicPerformance::MasterGain() const {
    AudioOutputLock lock;
    return gain_;
}

// Needs no lock, as neither RenderMusic nor SkipMusic reads the factor.
double IDirectMusicPerformance::TempoFactor() const {
    return tempoFactor_;
}

MusicObjectCounts LiveMusicObjects() {
    return State().counts;
}

// The counts of live objects stay: clearing them would make them negative once the remaining
// objects are released.
void ResetMusicObjectCounts() {
    auto& state = State();
    state.counts.comDepth = 0;
    state.counts.comUninitializeCalls = 0;
    state.nextSegmentIndex = 0;
}

} // namespace platform
