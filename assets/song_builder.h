#pragma once
// Writing songs as note data: melodies in a compact text form, chords by name,
// drum bars as step patterns over sixteenths.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "midi_writer.h"

inline constexpr std::uint32_t kSixteenth = kTicksPerQuarter / 4;
inline constexpr std::uint32_t kBar = 16 * kSixteenth; // every song is in four-four

struct Chord {
    int root;               // pitch class, 0 = C
    std::vector<int> tones; // pitch classes, root first
    std::uint32_t start;    // ticks
    std::uint32_t length;
};

// "C:16 Am:16 Dm7:8 G7:8", lengths in sixteenths; '|' marks bars and is checked.
std::vector<Chord> ParseChords(std::string_view text);

// Closed voicing of the chord's tones, the lowest at or above lowKey.
std::vector<int> Voicing(const Chord& chord, int lowKey);
// The chord's root (or another tone) in the bass octave C2 to B2.
int BassKey(int pitchClass);

class Song {
  public:
    Song(std::string title, double beatsPerMinute, int bars);

    // A part on its own track: program, volume, pan and a touch of reverb set at the start.
    MidiTrack& Part(const std::string& name, int channel, int program, int volume, int pan, int reverb = 40);

    // A whole part written as "e5:4 d5:2 c5:2 r:8 c4+e4+g4:16", lengths in sixteenths;
    // a key may end in '>' for an accent. legato is the part of each length a note sounds.
    void Line(MidiTrack& track, int channel, std::string_view notes, int velocity, double legato = 0.92,
              int transpose = 0);

    // One bar of drums: each pattern is 16 steps of 'X' (accent), 'x', 'o' (soft) or '.'.
    void DrumBar(MidiTrack& track, int bar, const std::vector<std::pair<int, std::string_view>>& patterns);

    std::uint32_t Length() const { return bars_ * kBar; }
    int Bars() const { return bars_; }
    void Write(const std::filesystem::path& path) const;

  private:
    int bars_;
    std::deque<MidiTrack> tracks_; // parts hand out references, which must stay valid
};

// General MIDI drum keys used by the songs.
namespace drum {
inline constexpr int kKick = 36, kSideStick = 37, kSnare = 38, kClap = 39, kLowTom = 45, kMidTom = 47,
                     kHighTom = 50, kClosedHat = 42, kPedalHat = 44, kOpenHat = 46, kCrash = 49, kRide = 51,
                     kTambourine = 54, kShaker = 70, kFloorTom = 41;
}
