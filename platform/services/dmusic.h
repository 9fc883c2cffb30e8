#pragma once
// The music services: COM start and end, the loader that reads songs from
// standard MIDI files into segments, and the performance that plays one
// segment at a time through a synthesiser into the shared audio output.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/audio_output.h"
#include "platform/services/window.h"
#include "platform/sound/sequencer.h"
#include "platform/sound/synth.h"
#include "platform/support/result.h"

namespace platform {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::array<std::uint8_t, 8> data4;
    friend bool operator==(const Guid&, const Guid&) = default;
};

namespace detail {
constexpr Guid MusicGuid(std::uint16_t kind, std::uint8_t n) {
    return Guid{0x56324D55u, 0x4D55, kind, {0x56, 0x32, 0, 0, 0, 0, 0, n}};
}
} // namespace detail

// Classes the music services make.
inline constexpr Guid CLSID_DirectMusicLoader = detail::MusicGuid(1, 1);
inline constexpr Guid CLSID_DirectMusicPerformance = detail::MusicGuid(1, 2);
inline constexpr Guid CLSID_DirectMusicSegment = detail::MusicGuid(1, 3);
// Interfaces asked for.
inline constexpr Guid IID_IDirectMusicLoader = detail::MusicGuid(2, 1);
inline constexpr Guid IID_IDirectMusicPerformance = detail::MusicGuid(2, 2);
inline constexpr Guid IID_IDirectMusicSegment = detail::MusicGuid(2, 3);
// Every object class, for the loader's search directory.
inline constexpr Guid GUID_DirectMusicAllTypes = detail::MusicGuid(3, 0);
// Performance parameters, each a 4-byte value.
inline constexpr Guid GUID_PerfAutoDownload = detail::MusicGuid(4, 1); // int32 flag
inline constexpr Guid GUID_PerfMasterVolume = detail::MusicGuid(4, 2); // int32, 1/100 dB
inline constexpr Guid GUID_PerfMasterTempo = detail::MusicGuid(4, 3);  // float factor

inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult CO_E_NOTINITIALIZED = static_cast<HResult>(0x800401F0u);

inline constexpr std::uint32_t CLSCTX_INPROC = 3;
inline constexpr std::uint32_t DMUS_OBJ_CLASS = 0x02;
inline constexpr std::uint32_t DMUS_OBJ_FILENAME = 0x10;
inline constexpr std::uint32_t DMUS_OBJ_FULLPATH = 0x40;
inline constexpr std::uint32_t DMUS_SEGF_BEAT = 0x1000;
inline constexpr std::size_t DMUS_MAX_FILENAME = 260;

// What the loader is asked to load. `fileName` is relative to the search
// directory unless DMUS_OBJ_FULLPATH is set or it starts with '/'.
struct DMUS_OBJECTDESC {
    std::uint32_t validData = 0;
    Guid guidClass{};
    wchar_t fileName[DMUS_MAX_FILENAME] = {};
};

// COM for the music objects. The game calls it from one thread only, so the
// depth is kept for the process.
HResult CoInitialize(void* reserved);
void CoUninitialize();

class IDirectMusicLoader;
class IDirectMusicPerformance;
class IDirectMusicSegment;

HResult CoCreateInstance(const Guid& classId, void* outer, std::uint32_t context, const Guid& interfaceId,
                         IDirectMusicLoader** out);
HResult CoCreateInstance(const Guid& classId, void* outer, std::uint32_t context, const Guid& interfaceId,
                         IDirectMusicPerformance** out);

// A song loaded from a standard MIDI file.
class IDirectMusicSegment {
  public:
    // How many more times the song plays after its first pass; 0xFFFFFFFF:
    // without end.
    HResult SetRepeats(std::uint32_t repeats);
    void Release();

    std::uint32_t Repeats() const { return repeats_; }
    // Segments are numbered in the order they were created, from 0 since COM
    // was last closed.
    int Index() const { return index_; }
    const std::shared_ptr<const Sequence>& Song() const { return sequence_; }

  private:
    friend class IDirectMusicLoader;
    IDirectMusicSegment(std::shared_ptr<const Sequence> sequence, int index);
    ~IDirectMusicSegment();

    std::shared_ptr<const Sequence> sequence_;
    int index_;
    std::uint32_t repeats_ = 0;
};

class IDirectMusicLoader {
  public:
    // `path` holds one byte per wide character (a character above 255 cannot be
    // a byte of a path and is refused). `clear` would drop a cache this loader
    // does not keep.
    HResult SetSearchDirectory(const Guid& classId, const wchar_t* path, bool clear);
    // Reads the file the description names into a new segment.
    HResult GetObject(const DMUS_OBJECTDESC* description, const Guid& interfaceId, IDirectMusicSegment** out);
    void Release();

    const std::string& SearchDirectory() const { return searchDirectory_; }

  private:
    friend HResult CoCreateInstance(const Guid&, void*, std::uint32_t, const Guid&, IDirectMusicLoader**);
    IDirectMusicLoader();
    ~IDirectMusicLoader();

    std::string searchDirectory_;
};

// Plays one segment at a time. The song starts with the next buffer the
// output renders: there is no beat grid to wait for, as everything stops
// before a song starts.
class IDirectMusicPerformance final : public MusicSource {
  public:
    // Opens the shared audio output and makes the synthesiser; fails when no
    // output opens or no synthesiser can be made. Only null arguments are
    // accepted: the performance makes its own synthesiser and output.
    HResult Init(void** directMusic, void* directSound, WindowHandle window);
    // Auto-download (accepted, instruments are always at hand), master volume
    // (int32 in 1/100 dB) and master tempo (a float factor, refused unless
    // 0.01..100; songs then keep their own tempo).
    HResult SetGlobalParam(const Guid& parameter, const void* data, std::uint32_t size);
    // Only the default port (null) exists: the synthesiser feeding the output.
    HResult AddPort(void* port);
    // Starts `segment` from its beginning, replacing what plays. Flags and
    // start time do not delay it; no segment state is handed out.
    HResult PlaySegment(IDirectMusicSegment* segment, std::uint32_t flags, std::int64_t startTime,
                        void** segmentState);
    // A null segment stops everything; otherwise only that segment if it plays.
    // Every sounding note is cut before the next buffer is rendered.
    HResult Stop(IDirectMusicSegment* segment, void* segmentState, std::int64_t time, std::uint32_t flags);
    HResult CloseDown();
    void Release();

    void RenderMusic(float* mix, int frames, int sampleRate) override;
    void SkipMusic(std::uint64_t frames, int sampleRate) override;

    // What the output hears now, read under the output lock.
    bool SongPlaying() const;
    float MasterGain() const;
    double TempoFactor() const;

  private:
    friend HResult CoCreateInstance(const Guid&, void*, std::uint32_t, const Guid&,
                                    IDirectMusicPerformance**);
    IDirectMusicPerformance();
    ~IDirectMusicPerformance() override;

    static constexpr int kChunkFrames = 1024;

    bool initialised_ = false;
    bool portAdded_ = false;
    double tempoFactor_ = 1.0;
    // Read by the audio thread; changed only under the output lock.
    std::unique_ptr<Synth> synth_;
    Sequencer sequencer_;
    int playingIndex_ = -1; // the segment last started, while it plays
    float gain_ = 1.0f;
    bool audible_ = false;
    std::vector<float> scratch_;
};

// Objects alive now, and the COM depth, for checking that everything is given back.
struct MusicObjectCounts {
    int loaders = 0;
    int performances = 0;
    int segments = 0;
    int comDepth = 0;
    int comUninitializeCalls = 0; // since the counts were last reset
};
MusicObjectCounts LiveMusicObjects();
// Forgets the COM depth, the call count and the segment numbering.
void ResetMusicObjectCounts();

} // namespace platform
