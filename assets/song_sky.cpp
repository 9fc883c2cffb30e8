// Sky: slow and dreamy, F major, flute over electric piano and a warm pad.
#include "song_builder.h"
#include "songs.h"

void WriteSkyTune(const std::filesystem::path& path) {
    Song song("Sky", 92, 16);
    const std::vector<Chord> chords =
        ParseChords("Fmaj7:16 | C:16 | Dm7:16 | Bbmaj7:16 | Fmaj7:16 | Am7:16 | Gm7:16 | C7:16 |"
                    "Bbmaj7:16 | C:16 | Am7:16 | Dm7:16 | Gm7:16 | C:16 | Bbmaj7:16 | C7:16 |");

    MidiTrack& flute = song.Part("Flute", 0, 73, 96, 60, 70);
    song.Line(flute, 0,
              "a5:6 g5:2 f5:4 c5:4 | e5:8 g5:4 e5:4 | f5:6 e5:2 d5:4 a4:4 | d5:12 r:4 |"
              "c5:4 f5:4 a5:4 c6:4 | c6:6 b5:2 a5:8 | bb5:4 a5:4 g5:4 f5:4 | g5:12 r:4 |"
              "f5:4 d5:4 f5:4 a5:4 | g5:8 e5:4 c5:4 | e5:4 a5:4 g5:4 e5:4 | f5:12 a5:4 |"
              "bb5:6 a5:2 g5:4 d5:4 | e5:6 f5:2 g5:8 | f5:4 d5:4 c5:4 d5:4 | e5:8 g5:8 |",
              88, 0.95);

    MidiTrack& keys = song.Part("Electric piano", 1, 4, 80, 40, 60);
    MidiTrack& pad = song.Part("Pad", 2, 89, 70, 90, 90);
    MidiTrack& bass = song.Part("Bass", 3, 35, 92, 64, 30);
    for (const Chord& c : chords) {
        std::vector<int> v = Voicing(c, 53);
        v.push_back(v[0] + 12);
        static constexpr int kOrder[8] = {0, 1, 2, 3, 4, 3, 2, 1};
        for (std::uint32_t t = 0; t < c.length; t += 2 * kSixteenth) {
            const int step = kOrder[(t / (2 * kSixteenth)) % 8];
            keys.Note(c.start + t, std::min(3 * kSixteenth, c.length - t) - 10, 1,
                      v[std::min<std::size_t>(step, v.size() - 1)], t ? 52 : 62);
        }
        for (int key : Voicing(c, 60))
            pad.Note(c.start, c.length - 10, 2, key, 46);
        bass.Note(c.start, 8 * kSixteenth - 30, 3, BassKey(c.root), 86);
        bass.Note(c.start + 8 * kSixteenth, 6 * kSixteenth - 30, 3, BassKey(c.tones[2]), 74);
        bass.Note(c.start + 14 * kSixteenth, 2 * kSixteenth - 20, 3, BassKey(c.root) + 12, 66);
    }

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 76, 64, 50);
    using namespace drum;
    for (int bar = 0; bar < song.Bars(); ++bar) {
        const bool last = bar == song.Bars() - 1;
        song.DrumBar(drums, bar,
                     {{kKick, "x.........x....."},
                      {kSideStick, last ? "....x.......x.x." : "....x.......x..."},
                      {kShaker, "o.o.o.o.o.o.o.o."},
                      {kRide, "x...x...x...x..."}});
        if (last)
            song.DrumBar(drums, bar, {{kLowTom, "...............o"}});
    }
    song.Write(path);
}
