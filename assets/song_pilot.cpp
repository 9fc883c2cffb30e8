// Pilot: the fast one, A minor, square lead over driving guitar.
#include "song_builder.h"
#include "songs.h"

void WritePilotTune(const std::filesystem::path& path) {
    Song song("Pilot", 144, 24);
    const std::string verse = "Am:16 | Am:16 | F:16 | G:16 | Am:16 | Am:16 | F:16 | E:16 |";
    const std::vector<Chord> chords =
        ParseChords(verse + verse + "F:16 | G:16 | Am:16 | Am:16 | F:16 | G:16 | E:16 | E:16 |");

    const std::string phrase = "a4:2 a4:2 c5:2 e5:2 a5:4 g5:2 e5:2 | g5:2 e5:2 d5:2 c5:2 d5:4 e5:4 |"
                               "f5:2 f5:2 a5:2 f5:2 c6:4 a5:4 | b5:4 g5:2 d5:2 g5:8 |"
                               "a4:2 a4:2 c5:2 e5:2 a5:4 b5:2 c6:2 | b5:2 a5:2 g5:2 e5:2 a5:8 |"
                               "f5:2 e5:2 f5:2 a5:2 g5:4 f5:4 |";
    MidiTrack& lead = song.Part("Lead", 0, 80, 82, 64, 45);
    song.Line(
        lead, 0,
        phrase + "e5:4 g#5:4 b5:4 r:4 |" + phrase + "e5:4 d5:2 c5:2 b4:8 |" +
            "c5:6 f5:2 a5:8 | b5:6 a5:2 g5:8 | a5:4 e5:4 c5:4 e5:4 | a5:12 r:4 |"
            "f5:4 a5:4 c6:4 a5:4 | d6:4 b5:4 g5:4 b5:4 | g#5:4 b5:4 e6:8 | d6:2 c6:2 b5:2 a5:2 g#5:4 e5:4 |",
        100, 0.85, -12);

    MidiTrack& guitar = song.Part("Guitar", 1, 29, 80, 40, 30);
    MidiTrack& pad = song.Part("Pad", 2, 50, 62, 88, 80);
    MidiTrack& bass = song.Part("Bass", 3, 38, 100, 64, 10);
    for (const Chord& c : chords) {
        const int root = 40 + ((c.root - 4) % 12 + 12) % 12; // power chords from E2 up
        for (std::uint32_t t = 0; t < c.length; t += 2 * kSixteenth) {
            const int velocity = (t % (4 * kSixteenth)) ? 70 : 88;
            for (int key : {root, root + 7, root + 12})
                guitar.Note(c.start + t, 2 * kSixteenth - 70, 1, key, velocity);
            const bool lastEighth = t + 2 * kSixteenth >= c.length;
            bass.Note(c.start + t, 2 * kSixteenth - 30, 3, BassKey(c.root) + (lastEighth ? 12 : 0),
                      velocity + 10);
        }
        for (int key : Voicing(c, 60))
            pad.Note(c.start, c.length - 10, 2, key, 50);
    }

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 96, 64, 25);
    using namespace drum;
    for (int bar = 0; bar < song.Bars(); ++bar) {
        const bool fill = bar % 8 == 7;
        song.DrumBar(drums, bar,
                     {{kKick, "x.....x.x.x....."},
                      {kSnare, fill ? "....x.....x.xxXX" : "....x.......x..."},
                      {kClosedHat, fill ? "x.x.x.x.x.x....." : "x.x.x.x.x.x.x..."},
                      {kOpenHat, fill ? "................" : "..............x."}});
        if (bar % 8 == 0)
            song.DrumBar(drums, bar, {{kCrash, "X..............."}});
        if (bar == song.Bars() - 1)
            song.DrumBar(drums, bar,
                         {{kHighTom, "............x..."},
                          {kMidTom, ".............x.."},
                          {kFloorTom, "..............x."}});
    }
    song.Write(path);
}
