#pragma once
// Writing songs as note data a composer can read and edit. Every part of a
// song is one text from its first bar to its last, put together from named
// phrases and patterns section by section:
//
//   melodies  "mf a4:2 c5:2 e5:4> | ..."   notes with lengths in sixteenths, 'r' a rest,
//                                          keys joined by '+' sound together, '>' accents
//   chords    "Am:16 | F:8 G:8 | ..."      names with lengths in sixteenths
//   comping   "mp x..x..x.x-..x-. | ..."   16 steps a bar over the chords (see Comp)
//   bass      "f R..R.F.RO.-F.A. | ..."    16 steps a bar over the chords (see Bass)
//   drums     "f groove groove groove fill" one groove name a bar (see Drums)
//
// '|' marks a bar line and is checked. Dynamics marks pp p mp mf f ff set the
// loudness of what follows; notes on the beat are played a little harder than
// those between, as a player would.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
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
// Qualities: major, m, 7, m7, maj7, sus4, 7sus4.
std::vector<Chord> ParseChords(std::string_view text);

// The same chords as bare fifths (root and fifth), for power chords.
std::vector<Chord> Fifths(const std::vector<Chord>& chords);

// Closed voicing of the chord's tones, the lowest at or above lowKey.
std::vector<int> Voicing(const Chord& chord, int lowKey);

// `piece` written `times` times over.
std::string Repeat(std::string_view piece, int times);

// One part through the whole song: the part's text of each section in playing
// order, as `S::*part` picks it from a song's own section record.
template <class S> std::string Join(const std::vector<const S*>& order, const char* S::*part) {
    std::string out;
    for (const S* section : order) {
        out += section->*part;
        out += " | ";
    }
    return out;
}

// One bar of drums: General MIDI drum keys, each with its 16 steps of 'X'
// (accent), 'x', 'o' (soft), 'g' (ghost) or '.'.
using Groove = std::vector<std::pair<int, std::string_view>>;
using Grooves = std::map<std::string, Groove, std::less<>>;

class Song {
  public:
    // `levelDecibels` sets the whole band louder or softer, every part's volume
    // alike, so that the songs sound equally loud as rendered.
    Song(std::string title, double beatsPerMinute, int bars, double levelDecibels = 0.0);

    // A part on its own track: program, volume, pan and how much it sends to the
    // room's reverb, set at the start.
    MidiTrack& Part(const std::string& name, int channel, int program, int volume, int pan, int reverb = 40);

    // A part written note by note. legato is the share of each length a note sounds.
    void Line(MidiTrack& track, int channel, std::string_view notes, double legato = 0.92, int transpose = 0);

    // Chords struck or broken to a rhythm. Steps: 'X' 'x' 'o' strike the whole
    // voicing from lowKey (accented, plain, soft); '1' to '4' play its lowest to
    // fourth tone and '5' to '8' the same an octave up; '-' holds what sounds;
    // '.' is a rest. A note sounds until the next step that is not '-'.
    void Comp(MidiTrack& track, int channel, const std::vector<Chord>& chords, std::string_view pattern,
              int lowKey, double legato = 0.9);

    // A bass line over the chords. Steps: 'R' root, 'T' third, 'F' fifth, 'S'
    // seventh (the octave on a triad), 'O' the root an octave up, 'L' the fifth
    // below the root, 'W' a whole tone above the root, 'A' the semitone under the
    // next bar's root (a lead-in); lower case plays it as a ghost note; '-' holds,
    // '.' rests. Roots lie from lowKey up to an octave above it.
    void Bass(MidiTrack& track, int channel, const std::vector<Chord>& chords, std::string_view pattern,
              int lowKey = 36, double legato = 0.9);

    // The drum part bar by bar from the song's grooves; dynamics marks scale it.
    void Drums(MidiTrack& track, const Grooves& grooves, std::string_view chart);

    std::uint32_t Length() const { return bars_ * kBar; }
    int Bars() const { return bars_; }
    void Write(const std::filesystem::path& path) const;

  private:
    int bars_;
    double volumeScale_;
    std::deque<MidiTrack> tracks_; // parts hand out references, which must stay valid
};

// General MIDI programs and drum keys used by the songs.
namespace gm {
inline constexpr int kPiano = 0, kBrightPiano = 1, kElectricPiano = 4, kVibraphone = 11, kMarimba = 12,
                     kDrawbarOrgan = 16, kNylonGuitar = 24, kSteelGuitar = 25, kCleanGuitar = 27,
                     kMutedGuitar = 28, kOverdrive = 29, kDistortion = 30, kAcousticBass = 32,
                     kFingerBass = 33, kPickBass = 34, kFretlessBass = 35, kSynthBass = 38, kStrings = 48,
                     kSlowStrings = 49, kSynthStrings = 50, kChoir = 52, kTrumpet = 56, kTrombone = 57,
                     kFrenchHorn = 60, kBrass = 61, kSynthBrass = 62, kAltoSax = 65, kClarinet = 71,
                     kPiccolo = 72, kFlute = 73, kPanFlute = 75, kSquareLead = 80, kSawLead = 81,
                     kWarmPad = 89, kHaloPad = 94, kFiddle = 110, kTimpani = 47;
}
namespace drum {
inline constexpr int kKick = 36, kSideStick = 37, kSnare = 38, kClap = 39, kLowTom = 45, kMidTom = 47,
                     kHighTom = 50, kClosedHat = 42, kPedalHat = 44, kOpenHat = 46, kCrash = 49, kRide = 51,
                     kRideBell = 53, kTambourine = 54, kSplash = 55, kCowbell = 56, kShaker = 70,
                     kFloorTom = 41, kLowFloorTom = 43;
}
