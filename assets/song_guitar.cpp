// Guitar: a cheerful country-rock tune in G major with strummed steel strings.
#include "song_builder.h"
#include "songs.h"

void WriteGuitarTune(const std::filesystem::path& path) {
    Song song("Guitar", 120, 24);
    const std::string verse = "G:16 | G:16 | C:16 | G:16 | D:16 | C:16 | G:16 | D:16 |";
    const std::vector<Chord> chords =
        ParseChords(verse + verse + "Em:16 | C:16 | G:16 | D:16 | Em:16 | C:16 | A7:16 | D7:16 |");

    const std::string phrase =
        "d5:2 g5:2 b5:4 a5:2 g5:2 e5:4 | d5:4 b4:4 d5:8 |"
        "e5:2 g5:2 c6:4 b5:2 a5:2 g5:4 | b5:4 a5:2 g5:2 d5:8 |"
        "f#5:2 a5:2 d6:4 c6:2 a5:2 f#5:4 | g5:4 e5:4 c5:8 | b4:2 d5:2 g5:4 b5:4 a5:4 |";
    MidiTrack& lead = song.Part("Lead guitar", 0, 27, 100, 76, 45);
    song.Line(lead, 0,
              phrase + "a5:12 r:4 |" + phrase + "f#5:4 a5:4 d5:8 |" +
                  "e5:4 g5:4 b5:6 a5:2 | g5:4 e5:4 c5:8 | d5:4 g5:4 b5:4 d6:4 | c6:4 a5:4 f#5:8 |"
                  "g5:4 b5:4 e6:6 d6:2 | c6:4 b5:4 g5:4 e5:4 | c#6:4 a5:4 e5:4 g5:4 | f#5:4 a5:4 c6:4 a5:4 |",
              104, 0.85, -12);

    MidiTrack& strum = song.Part("Rhythm guitar", 1, 25, 88, 44, 40);
    MidiTrack& bass = song.Part("Bass", 3, 33, 96, 64, 20);
    // down, down-up, up-down-up on the eighths; a stroke crosses the strings 12 ticks apart
    struct Stroke {
        int eighth;
        bool down;
    };
    static constexpr Stroke kStrokes[] = {{0, true},  {2, true}, {3, false},
                                          {5, false}, {6, true}, {7, false}};
    for (const Chord& c : chords) {
        std::vector<int> v = Voicing(c, 52);
        v.insert(v.begin(), v[0] - 12 + (v.size() > 3 ? 12 : 0));
        v.push_back(v[1] + 12);
        for (std::size_t s = 0; s < std::size(kStrokes); ++s) {
            const std::uint32_t at = c.start + kStrokes[s].eighth * 2 * kSixteenth;
            const std::uint32_t next = s + 1 < std::size(kStrokes)
                                           ? c.start + kStrokes[s + 1].eighth * 2 * kSixteenth
                                           : c.start + c.length;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::size_t string = kStrokes[s].down ? i : v.size() - 1 - i;
                const std::uint32_t offset = static_cast<std::uint32_t>(i) * 12;
                strum.Note(at + offset, next - at - offset - 10, 1, v[string], kStrokes[s].down ? 80 : 58);
            }
        }
        const int root = BassKey(c.root), fifth = BassKey(c.tones[2]);
        const int line[4] = {root, fifth > root ? fifth - 12 : fifth, root,
                             fifth > root ? fifth - 12 : fifth};
        for (int beat = 0; beat < 4; ++beat)
            bass.Note(c.start + beat * 4 * kSixteenth, 3 * kSixteenth, 3, line[beat], beat % 2 ? 80 : 96);
    }

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 90, 64, 30);
    using namespace drum;
    for (int bar = 0; bar < song.Bars(); ++bar) {
        const bool fill = bar % 8 == 7;
        song.DrumBar(drums, bar,
                     {{kKick, "x.......x.x....."},
                      {kSnare, fill ? "....x.......xoxX" : "....x.......x..."},
                      {kClosedHat, "x.xox.xox.xox.xo"},
                      {kTambourine, "....x.......x..."}});
        if (bar % 8 == 0)
            song.DrumBar(drums, bar, {{kCrash, "X..............."}});
    }
    song.Write(path);
}
