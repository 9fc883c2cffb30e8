// Sky, second flight: urgent and dark, D minor, brass over pulsing strings.
#include "song_builder.h"
#include "songs.h"

void WriteSecondSkyTune(const std::filesystem::path& path) {
    Song song("Sky 2", 132, 24);
    const std::string verse = "Dm:16 | Dm:16 | Bb:16 | C:16 | Dm:16 | Dm:16 | Gm:16 | A:16 |";
    const std::vector<Chord> chords =
        ParseChords(verse + verse + "Bb:16 | C:16 | Dm:16 | Dm:16 | Bb:16 | C:16 | A:16 | A7:16 |");

    const std::string phrase =
        "d5:4 f5:2 a5:2 d6:4 c6:2 a5:2 | bb5:2 a5:2 g5:2 f5:2 a5:8 |"
        "f5:4 bb5:4 d6:4 bb5:4 | c6:4 g5:4 e5:4 g5:4 |"
        "d5:4 f5:2 a5:2 d6:4 e6:2 f6:2 | e6:2 d6:2 c6:2 a5:2 d6:8 | bb5:4 g5:4 d5:4 g5:4 |";
    MidiTrack& brass = song.Part("Brass", 0, 62, 96, 64, 50);
    song.Line(brass, 0,
              phrase + "c#6:4 e6:4 a5:8 |" + phrase + "a5:4 g5:2 f5:2 e5:8 |" +
                  "f5:6 g5:2 bb5:8 | c6:6 bb5:2 g5:8 | a5:4 f5:4 d5:4 f5:4 | a5:12 r:4 |"
                  "d6:4 c6:4 bb5:4 f5:4 | e6:4 d6:4 c6:4 g5:4 | c#6:4 a5:4 e5:4 a5:4 |"
                  "g5:2 a5:2 c#6:2 e6:2 g6:4 e6:4 |",
              100, 0.9, -12);

    MidiTrack& strings = song.Part("Strings", 1, 48, 80, 40, 50);
    MidiTrack& pad = song.Part("Pad", 2, 50, 64, 90, 80);
    MidiTrack& bass = song.Part("Bass", 3, 39, 100, 64, 10);
    for (const Chord& c : chords) {
        const std::vector<int> v = Voicing(c, 57);
        for (std::uint32_t t = 0; t < c.length; t += 2 * kSixteenth) {
            const int velocity = (t % (6 * kSixteenth)) ? 56 : 78; // accents in threes across the bar
            for (int key : v)
                strings.Note(c.start + t, kSixteenth + 20, 1, key, velocity);
            bass.Note(c.start + t, 2 * kSixteenth - 40, 3,
                      BassKey(c.root) + ((t / (2 * kSixteenth)) % 2 ? 12 : 0), velocity + 16);
        }
        for (int key : Voicing(c, 50))
            pad.Note(c.start, c.length - 10, 2, key, 48);
    }

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 94, 64, 30);
    using namespace drum;
    for (int bar = 0; bar < song.Bars(); ++bar) {
        const bool fill = bar % 8 == 7;
        song.DrumBar(drums, bar,
                     {{kKick, "x.....x...x..x.."},
                      {kSnare, "....x.......x..."},
                      {kClosedHat, fill ? "xoxoxoxoxoxo...." : "xoxoxoxoxoxoxoxo"}});
        if (fill)
            song.DrumBar(drums, bar,
                         {{kHighTom, "............xx.."},
                          {kMidTom, "..............x."},
                          {kFloorTom, "...............X"}});
        if (bar % 8 == 0)
            song.DrumBar(drums, bar, {{kCrash, "X..............."}});
    }
    song.Write(path);
}
