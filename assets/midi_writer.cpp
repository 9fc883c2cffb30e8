/*
 * Collects musical events as ready-made MIDI bytes and turns them into a multi-track file. A
 * track's events may be added in any sequence, since they carry absolute ticks and a rank; the
 * writer sorts a copy, replaces ticks by distances and puts each track's length before its data.
 * The file is written only after every track has been built, so a track that is too long throws
 * before anything reaches the disk.
 */
#include "midi_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "byte_sink.h"

namespace {

// Note-offs rank first so that a key repeated without a gap is not silenced by the end of its
// previous note; settings precede note-ons so that a new instrument already applies to a note on
// the same tick.
constexpr int kOrderNoteOff = 0;
constexpr int kOrderSetting = 1;
constexpr int kOrderNoteOn = 2;

// Seven bits per byte, highest group first, with the top bit set on all but the last: 480 is 3 *
// 128 + 96 and becomes 0x83 0x60. Five groups are enough for 32 bits, and zero still gives one
// byte.
void VariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7f;
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// Throws instead of masking, because a data byte with its top bit set would be read as a status
// byte.
std::uint8_t Data7(int v) {
    if (v < 0 || v > 127)
        throw std::out_of_range("MIDI data byte out of range");
    return static_cast<std::uint8_t>(v);
}

} // namespace

MidiTrack::MidiTrack(std::string name) : name_(std::move(name)) {}

void MidiTrack::Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
}

// A zero length is refused because the note-off would sort ahead of its own note-on and leave the
// key sounding. Velocity is raised to at least 1, as a note-on with velocity 0 means note-off.
void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
    if (length == 0)
        throw std::invalid_argument("note without length");
    const auto status = static_cast<std::uint8_t>(channel & 0x0f);
    Add(tick, kOrderNoteOn,
        {static_cast<std::uint8_t>(0x90 | status), Data7(key), Data7(std::max(1, velocity))});
    Add(tick + length, kOrderNoteOff, {static_cast<std::uint8_t>(0x80 | status), Data7(key), 64});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
    Add(tick, kOrderSetting, {static_cast<std::uint8_t>(0xc0 | (channel & 0x0f)), Data7(program)});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value) {
    Add(tick, kOrderSetting,
        {static_cast<std::uint8_t>(0xb0 | (channel & 0x0f)), Data7(controller), Data7(value)});
}

// The tempo is stored as microseconds per quarter note in three bytes, high byte first: 120 beats
// per minute give 500000, or 07 a1 20.
void MidiTrack::Tempo(std::uint32_t tick, double beatsPerMinute) {
    const auto usPerQuarter = static_cast<std::uint32_t>(std::lround(60'000'000.0 / beatsPerMinute));
    Add(tick, kOrderSetting,
        {0xff, 0x51, 3, static_cast<std::uint8_t>(usPerQuarter >> 16),
         static_cast<std::uint8_t>(usPerQuarter >> 8), static_cast<std::uint8_t>(usPerQuarter)});
}

// The denominator is given as a power of two, so 6/8 is passed as 6 and 3.
void MidiTrack::TimeSignature(std::uint32_t tick, int numerator, int denominatorPower) {
    Add(tick, kOrderSetting, {0xff, 0x58, 4, Data7(numerator), Data7(denominatorPower), 24, 8});
}

void WriteMidi(const std::filesystem::path& path, const std::vector<MidiTrack>& tracks,
               std::uint32_t endTick) {
    ByteSink out;
    out.Tag("MThd");
    out.Be32(6);
    out.Be16(1);
    out.Be16(static_cast<std::uint32_t>(tracks.size()));
    out.Be16(kTicksPerQuarter);
    for (const MidiTrack& track : tracks) {
        std::vector<MidiTrack::Event> events = track.events();
        // The sort must be stable: settings on the same tick and rank keep the order in which they
        // were added.
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        // After sorting, the last event is the latest. This check also keeps the unsigned endTick
        // - now below from wrapping round.
        if (!events.empty() && events.back().tick > endTick)
            throw std::runtime_error("track " + track.name() + " runs past the end of the song");

        std::vector<std::uint8_t> body;
        VariableLength(body, 0);
        body.insert(body.end(), {0xff, 0x03});
        VariableLength(body, static_cast<std::uint32_t>(track.name().size()));
        body.insert(body.end(), track.name().begin(), track.name().end());
        std::uint32_t now = 0;
        for (const auto& e : events) {
            // Events at ticks 0, 480 and 480 are stored with distances 0, 480 and 0.
            VariableLength(body, e.tick - now);
            now = e.tick;
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        VariableLength(body, endTick - now);
        body.insert(body.end(), {0xff, 0x2f, 0x00});

        out.Tag("MTrk");
        out.Be32(static_cast<std::uint32_t>(body.size()));
        out.Append(body);
    }
    WriteFileBytes(path, out.bytes());
}
