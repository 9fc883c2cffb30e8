/*
 * Files are put together from the inside out: Track gathers events with their delta times, Chunk
 * sets an id and a length before a body, and File places the header chunk ahead of the tracks.
 * Quantity and BigEndian encode the numbers, and Write saves the result to disk.
 */
#pragma once
// Builds standard MIDI files in memory for the music tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <vector>

namespace test_midi {

using Bytes = std::vector<std::uint8_t>;

// Splits the value into groups of 7 bits, lowest first, then writes them highest first with the
// top bit set on all but the last. 480 is 3 * 128 + 96, so it becomes 0x83 0x60.
inline void Quantity(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    // Runs at least once, so 0 still gives one byte.
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) {
        out.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
    }
}

// Keeps the lowest `count` bytes and drops anything above: 500000 in 3 bytes is 07 A1 20.
inline void BigEndian(Bytes& out, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

class Track {
  public:
    // A delta time and the event's bytes as they stand in the file.
    Track& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        Quantity(data, delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    Track& Tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
        Quantity(data, delta);
        data.insert(data.end(), {0xFF, 0x51, 0x03});
        BigEndian(data, microsPerQuarter, 3);
        return *this;
    }
    Track& End(std::uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }

    Bytes data;
};

inline void Chunk(Bytes& out, const char* id, const Bytes& body) {
    // Exactly four characters are copied, so the id must have at least that many.
    out.insert(out.end(), id, id + 4);
    BigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

inline Bytes File(std::uint16_t format, std::uint16_t division, const std::vector<Track>& tracks) {
    Bytes out;
    Bytes header;
    BigEndian(header, format, 2);
    BigEndian(header, static_cast<std::uint32_t>(tracks.size()), 2);
    BigEndian(header, division, 2);
    Chunk(out, "MThd", header);
    for (const auto& t : tracks) {
        Chunk(out, "MTrk", t.data);
    }
    return out;
}

// One channel playing `notes` quarter notes of `key` at 120 beats a minute
// (480 ticks a quarter, so half a second each), program `program`.
inline Bytes Melody(int notes, std::uint8_t key = 60, std::uint8_t program = 0) {
    Track t;
    t.Tempo(0, 500000).Event(0, {0xC0, program});
    for (int i = 0; i < notes; ++i) {
        // The pitch climbs in steps of 2 and starts over after four notes: 60, 62, 64, 66, 60.
        t.Event(0, {0x90, static_cast<std::uint8_t>(key + 2 * (i % 4)), 100});
        t.Event(480, {0x80, static_cast<std::uint8_t>(key + 2 * (i % 4)), 0});
    }
    t.End(0);
    // Format 0 holds a single track.
    return File(0, 480, {t});
}

inline void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace test_midi
