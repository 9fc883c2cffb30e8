/*
 * Turns the bytes of a MIDI file into one MidiSong. LoadMidiFile reads the file into memory and
 * passes it to ParseMidiFile, which checks the header, walks the chunks and gives each track's
 * bytes to ParseTrack. The tracks all append to the same song, so each one is merged into tick
 * order before the next is parsed. Reading goes through a Reader, whose reads return false when
 * the bytes run out, and a malformed track fails the whole song instead of leaving a partial one.
 */
#include "platform/sound/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace platform {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000; // 120 beats a minute
// A time-code division counts ticks per second; one quarter is then one second.
constexpr std::uint32_t kTimeCodeTempo = 1000000;

// A cursor over bytes it does not own. A failed Byte, Peek, BigEndian or Skip leaves the position
// where it was; a failed Quantity may have consumed some bytes.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::size_t Left() const { return bytes_.size() - pos_; }

    bool Byte(std::uint8_t& out) {
        if (AtEnd()) {
            return false;
        }
        out = bytes_[pos_++];
        return true;
    }
    bool Peek(std::uint8_t& out) const {
        if (AtEnd()) {
            return false;
        }
        out = bytes_[pos_];
        return true;
    }
    bool BigEndian(int count, std::uint32_t& out) {
        if (Left() < static_cast<std::size_t>(count)) {
            return false;
        }
        out = 0;
        for (int i = 0; i < count; ++i) {
            out = (out << 8) | bytes_[pos_++];
        }
        return true;
    }
    // Variable-length quantity: at most four bytes of seven bits each.
    bool Quantity(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!Byte(b)) {
                return false;
            }
            // Each byte adds its low seven bits below those already read: 0x81 0x48 gives (1 << 7)
            // + 72 = 200.
            out = (out << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) {
                return true;
            }
        }
        // The fourth byte still asked for another, so no accepted value exceeds 0x0FFFFFFF.
        return false;
    }
    bool Skip(std::size_t count) {
        // Comparing with what is left, not adding to pos_, keeps a huge count from wrapping round.
        if (Left() < count) {
            return false;
        }
        pos_ += count;
        return true;
    }
    // Does no check of its own: the caller must have compared count with Left() first. The result
    // points into the original bytes.
    std::span<const std::uint8_t> Take(std::size_t count) {
        auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Expects a channel status. Program change (0xC0) and channel pressure (0xD0) carry one data byte,
// the other kinds two.
int DataBytes(std::uint8_t status) {
    const auto kind = status & 0xF0u;
    return kind == 0xC0u || kind == 0xD0u ? 1 : 2;
}

// Reads one track chunk's events; false when the track is malformed.
bool ParseTrack(std::span<const std::uint8_t> data, bool timeCode, MidiSong& song) {
    Reader in(data);
    // Wider than the stored tick, so that adding a delta cannot wrap before the range check below.
    std::uint64_t tick = 0;
    // Zero means that no status has been seen yet; a real one is at least 0x80.
    std::uint8_t running = 0;
    while (!in.AtEnd()) {
        std::uint32_t delta = 0;
        if (!in.Quantity(delta)) {
            return false;
        }
        tick += delta;
        if (tick > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        const auto now = static_cast<std::uint32_t>(tick);
        std::uint8_t lead = 0;
        if (!in.Peek(lead)) {
            return false;
        }
        if (lead == 0xFF) {
            in.Skip(1);
            std::uint8_t type = 0;
            std::uint32_t length = 0;
            if (!in.Byte(type) || !in.Quantity(length) || in.Left() < length) {
                return false;
            }
            auto body = in.Take(length);
            // End of track: its own tick counts towards the length, so silence after the last note
            // is kept. Bytes after it in the chunk are ignored.
            if (type == 0x2F) {
                song.lengthTicks = std::max(song.lengthTicks, now);
                return true;
            }
            // With a time-code division the ticks are already fixed to seconds, so tempo events
            // are dropped.
            if (type == 0x51 && length == 3 && !timeCode) {
                // The bytes 07 A1 20 make 500000 microseconds a quarter.
                const std::uint32_t tempo =
                    (std::uint32_t{body[0]} << 16) | (std::uint32_t{body[1]} << 8) | body[2];
                // A zero tempo would put the rest of the song at one instant.
                if (tempo != 0) {
                    song.tempos.push_back(MidiTempo{now, tempo});
                }
            }
            continue;
        }
        // System exclusive data is stepped over by its stated length.
        if (lead == 0xF0 || lead == 0xF7) {
            in.Skip(1);
            std::uint32_t length = 0;
            if (!in.Quantity(length) || !in.Skip(length)) {
                return false;
            }
            continue;
        }
        // A lead byte below 0x80 is already the first data byte and stays unread, and the last
        // status applies again: after 90 3C 40, a delta and 3E 40 make another 0x90 event.
        std::uint8_t status = running;
        if ((lead & 0x80u) != 0) {
            if (lead > 0xEF) {
                return false; // system common and real-time messages do not belong in a file
            }
            in.Skip(1);
            status = lead;
            running = lead;
        } else if (running == 0) {
            return false; // a data byte with no status before it
        }
        MidiEvent event{now, status, 0, 0};
        if (!in.Byte(event.data1) || (DataBytes(status) == 2 && !in.Byte(event.data2))) {
            return false;
        }
        // A set top bit marks a status byte where data belongs. data2 is still 0 for one-byte
        // messages, so one test serves both kinds.
        if (((event.data1 | event.data2) & 0x80u) != 0) {
            return false;
        }
        song.events.push_back(event);
        song.lengthTicks = std::max(song.lengthTicks, now);
    }
    // Running out of bytes between events is accepted without an end-of-track event; the last
    // channel event then sets the length.
    return true;
}

} // namespace

std::optional<MidiSong> ParseMidiFile(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    std::uint32_t id = 0;
    std::uint32_t headerLength = 0;
    // Once this passes, the three two-byte fields and the skip over any extra header bytes cannot
    // run out of data.
    if (!in.BigEndian(4, id) || id != 0x4D546864u /* MThd */ || !in.BigEndian(4, headerLength) ||
        headerLength < 6 || in.Left() < headerLength) {
        return std::nullopt;
    }
    std::uint32_t format = 0;
    std::uint32_t tracks = 0;
    std::uint32_t division = 0;
    in.BigEndian(2, format);
    in.BigEndian(2, tracks);
    in.BigEndian(2, division);
    in.Skip(headerLength - 6);
    if (format > 1 || tracks == 0 || division == 0) {
        return std::nullopt;
    }

    MidiSong song;
    song.format = static_cast<std::uint16_t>(format);
    const bool timeCode = (division & 0x8000u) != 0;
    if (timeCode) {
        // The high byte is the frame rate as a negative number: 0xE728 gives 256 - 231 = 25 frames
        // of 40 ticks, so 1000 ticks a second.
        const auto framesPerSecond = 256u - ((division >> 8) & 0xFFu);
        const auto ticksPerFrame = division & 0xFFu;
        song.ticksPerQuarter = framesPerSecond * ticksPerFrame;
        if (song.ticksPerQuarter == 0) {
            return std::nullopt;
        }
    } else {
        song.ticksPerQuarter = division;
    }

    std::uint32_t found = 0;
    // Only track chunks count. Fewer than the header promises fails when the next chunk header
    // cannot be read; data after the last promised one is not looked at.
    while (found < tracks) {
        std::uint32_t length = 0;
        if (!in.BigEndian(4, id) || !in.BigEndian(4, length) || in.Left() < length) {
            return std::nullopt;
        }
        auto data = in.Take(length);
        if (id != 0x4D54726Bu /* MTrk */) {
            continue; // chunks of unknown kinds are skipped, as the format allows
        }
        const auto before = song.events.size();
        if (!ParseTrack(data, timeCode, song)) {
            return std::nullopt;
        }
        // Both halves are already in tick order, as deltas are never negative. The merge is
        // stable, so on equal ticks the earlier track's events come first.
        std::inplace_merge(song.events.begin(), song.events.begin() + static_cast<std::ptrdiff_t>(before),
                           song.events.end(),
                           [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
        ++found;
    }
    if (song.events.empty() || song.lengthTicks == 0) {
        return std::nullopt;
    }

    // Tempos were appended track by track. The stable sort keeps file order on equal ticks.
    std::stable_sort(song.tempos.begin(), song.tempos.end(),
                     [](const MidiTempo& a, const MidiTempo& b) { return a.tick < b.tick; });
    if (song.tempos.empty() || song.tempos.front().tick != 0) {
        song.tempos.insert(song.tempos.begin(), MidiTempo{0, timeCode ? kTimeCodeTempo : kDefaultTempo});
    }
    return song;
}

// When error is given it is set on success too, so the caller need not clear it beforehand.
std::optional<MidiSong> LoadMidiFile(const char* path, MidiLoadError* error) {
    auto fail = [error](MidiLoadError reason) -> std::optional<MidiSong> {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    };
    if (path == nullptr) {
        return fail(MidiLoadError::Missing);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) {
        return fail(MidiLoadError::Missing);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[16384];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        // Tested before the block is added, so the buffer never outgrows the limit; a file of
        // exactly that size still passes.
        if (bytes.size() + got > kMaxMidiFileBytes) {
            return fail(MidiLoadError::TooLarge);
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    // fread returns 0 both at the end and on a failure; only ferror tells them apart.
    if (std::ferror(file.get())) {
        return fail(MidiLoadError::Unreadable);
    }
    auto song = ParseMidiFile(bytes);
    if (!song) {
        return fail(MidiLoadError::NotASong);
    }
    if (error) {
        *error = MidiLoadError::None;
    }
    return song;
}

} // namespace platform
