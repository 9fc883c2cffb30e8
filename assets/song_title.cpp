// The title theme: a bright march in C major for trumpet and strings.
#include "song_builder.h"
#include "songs.h"

void WriteTitleTheme(const std::filesystem::path& path) {
    Song song("Velmora 2 - title", 112, 16);
    const std::vector<Chord> chords =
        ParseChords("C:16 | Am:16 | F:16 | G:16 | C:16 | Am:16 | Dm:8 G:8 | C:16 |"
                    "F:16 | G:16 | Em:16 | Am:16 | F:16 | G:16 | F:8 G:8 | G7:16 |");

    MidiTrack& trumpet = song.Part("Trumpet", 0, 56, 100, 64, 50);
    song.Line(trumpet, 0,
              "g4:4 c5:4 e5:6 d5:2 | c5:4 a4:4 e5:8 | f5:4 e5:2 d5:2 c5:4 a4:4 | d5:6 b4:2 g4:8 |"
              "g4:4 c5:4 e5:4 g5:4 | a5:6 g5:2 e5:8 | f5:4 d5:4 b4:4 d5:4 | c5:12 r:4 |"
              "a4:2 c5:2 f5:4 f5:2 e5:2 f5:4 | g5:6 f5:2 e5:4 d5:4 | e5:4 b4:4 g5:6 e5:2 | a5:8 e5:4 c5:4 |"
              "f5:4 a5:4 g5:4 f5:4 | e5:4 g5:4 d5:8 | c5:4 d5:4 e5:4 f5:4 | g5:8 f5:4 d5:4 |",
              96, 0.9);

    MidiTrack& strings = song.Part("Strings", 1, 48, 84, 44, 70);
    MidiTrack& piano = song.Part("Piano", 2, 0, 70, 84, 40);
    MidiTrack& bass = song.Part("Bass", 3, 33, 96, 64, 20);
    for (const Chord& c : chords) {
        for (int key : Voicing(c, 55))
            strings.Note(c.start, c.length - 10, 1, key, 62);
        // rolling eighths on the piano: root, fifth, octave, third
        const std::vector<int> v = Voicing(c, 48);
        const int roll[4] = {v[0], v[2], v[0] + 12, v[1] + 12};
        for (std::uint32_t t = 0; t < c.length; t += 2 * kSixteenth)
            piano.Note(c.start + t, 2 * kSixteenth - 20, 2, roll[(t / (2 * kSixteenth)) % 4],
                       t % kBar ? 50 : 64);
        const int root = BassKey(c.root), fifth = BassKey(c.tones[2]);
        const int walk[4] = {root, root, fifth < root ? fifth : fifth - 12, root};
        for (std::uint32_t t = 0; t < c.length; t += 4 * kSixteenth)
            bass.Note(c.start + t, 4 * kSixteenth - 40, 3, walk[(t / (4 * kSixteenth)) % 4], t ? 84 : 100);
    }

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 92, 64, 30);
    using namespace drum;
    for (int bar = 0; bar < song.Bars(); ++bar) {
        const bool fill = bar == song.Bars() - 1;
        song.DrumBar(drums, bar,
                     {{kKick, "x.......x.x....."},
                      {kSnare, fill ? "....x...xoxoXxXx" : "....x.......x..."},
                      {kClosedHat, fill ? "x.x.x.x........." : "x.x.x.x.x.x.x.x."}});
        if (bar % 8 == 0)
            song.DrumBar(drums, bar, {{kCrash, "X..............."}});
        if (fill)
            song.DrumBar(drums, bar, {{kHighTom, "........x......."}, {kLowTom, "..........x....."}});
    }
    song.Write(path);
}
