#pragma once
// Standard MIDI files (format 0 and 1) read into one list of timed channel
// events plus the tempo map. A file the game could not play as a song is
// refused: missing, empty, truncated, a chunk running past the end of the file,
// no channel events at all, a song that ends at tick 0, or a file over 4 MB.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// One channel voice message (note off/on, key pressure, controller, program,
// channel pressure, pitch bend). Messages with one data byte have data2 0.
struct MidiEvent {
    std::uint32_t tick;
    std::uint8_t status; // 0x80..0xEF: kind in the high nibble, channel in the low
    std::uint8_t data1;
    std::uint8_t data2;
};

struct MidiTempo {
    std::uint32_t tick;
    std::uint32_t microsPerQuarter;
};

struct MidiSong {
    std::uint16_t format = 0;
    std::uint32_t ticksPerQuarter = 0;
    // Every track merged, ordered by tick; events of the same tick keep the
    // order of their tracks and of the file.
    std::vector<MidiEvent> events;
    // Ordered by tick, the first one at tick 0 (120 beats a minute when the
    // file sets no tempo there).
    std::vector<MidiTempo> tempos;
    std::uint32_t lengthTicks = 0; // the last end of track, or the last event
};

// The game's songs are under 20 KB; a file over this is refused unread.
inline constexpr std::size_t kMaxMidiFileBytes = std::size_t{4} << 20;

enum class MidiLoadError { None, Missing, Unreadable, TooLarge, NotASong };

std::optional<MidiSong> ParseMidiFile(std::span<const std::uint8_t> bytes);
std::optional<MidiSong> LoadMidiFile(const char* path, MidiLoadError* error = nullptr);

} // namespace platform
