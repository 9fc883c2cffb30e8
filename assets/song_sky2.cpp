// Sky, second flight: the fastest and darkest play song, D minor. Four bars
// of engine pulse, then a saw lead running in sixteenths (A) over pumping
// octave bass and a four-on-the-floor beat, a brass-backed chorus that holds
// long high notes (B), the runs again (A'), a half-time breakdown that winds
// up with a snare roll, and the chorus once more before the pulse returns.
// The last chorus is the peak, and it ends as a level's plane lands.
//
//   intro 4 | A 8 | B 8 | breakdown 4 | B' 8      32 bars at 150 beats a minute, 51 s
#include "song_builder.h"
#include "songs.h"

namespace {

// The columns of one section, in the order the initialisers below must keep. Chords and lead count
// lengths in sixteenths, brass, strings and bass use one character for each sixteenth, and drums
// and cymbals name one groove for each bar.
struct Section {
    const char* chords;
    const char* lead;
    const char* brass;
    const char* strings;
    const char* bass;
    const char* drums;
    const char* cymbals;
};

// The lead's four bars of rest hold its place, so that its run starts with kRun in bar 5. The
// brass strikes steps 0, 6 and 12 until bar 4, where it adds step 8 to catch the change from
// A7sus4 to A7.
const Section kIntro = {
    "Dm:16 | Bb:16 | C:16 | A7sus4:8 A7:8 |",
    "r:16 | r:16 | r:16 | r:16 |",
    "f X.....x.....x... | X.....x.....x... | X.....x.....x... | X.....x.X...x.x. |",
    "mf x--------------- | x--------------- | x--------------- | x-------x------- |",
    "f R.O.R.O.R.O.R.O. | R.O.R.O.R.O.R.O. | R.O.R.O.R.O.R.O. | R.O.R.O.R.O.F.A. |",
    "engine engine2 engine engineFill",
    "crash none none none",
};

// A length of 2 is an eighth, so the first bar is eight notes, and bars 2 and 4 halt on a note of
// 8. The brass leaves step 0 free and answers at 6 and 12. In bar 8 the lead climbs a5, c#6, e6,
// g6, the four notes of A7, and falls to the f6 that opens the chorus.
const Section kRun = {
    "Dm:16 | Dm:16 | Bb:16 | C:16 | Dm:16 | Dm:16 | Gm:16 | A7:16 |",
    "f d5:2> f5:2 a5:2 d6:2> c6:2 a5:2 f5:2 a5:2 | g5:2> f5:2 e5:2 f5:2 d5:8 |"
    " d5:2> f5:2 bb5:2 d6:2> c6:2 bb5:2 f5:2 bb5:2 | a5:2> g5:2 e5:2 g5:2 c6:8 |"
    " d6:2> c6:2 a5:2 d6:2 f6:4> e6:4 | d6:2> a5:2 f5:2 a5:2 d5:8 |"
    " bb5:3> a5:1 g5:2 bb5:2 d6:4> bb5:4 | a5:4> c#6:4 e6:4 g6:4> |",
    "mf ......x.....x... | ......x.....x... | ......x.....x... | ......x.....x... |"
    " ......x.....x... | ......x.....x... | ......x.....x... | X.....x.X...x.x. |",
    "mp x--------------- | x--------------- | x--------------- | x--------------- |"
    " x--------------- | x--------------- | x--------------- | x--------------- |",
    "f R.O.R.O.R.O.R.O. | R.O.R.O.R.O.R.O. | R.O.R.O.R.O.R.O. | R.O.R.O.R.O.R.O. |"
    " R.O.R.O.R.O.R.O. | R.O.R.O.R.O.R.O. | R.O.R.O.R.O.R.O. | R.O.R.O.R.O.F.A. |",
    "pulse pulse pulse pulse2 pulse pulse pulse roll",
    "crash none none none crash none none none",
};

// The brass figure strikes steps 0, 3, 6, 10 and 13. Bar 7 changes chord at step 8, which that
// figure would miss, so there it strikes 0, 3, 6, 8, 11 and 14 instead. The space inside the
// brass's bar 8 only splits its 16 characters into two groups of eight.
const Section kChorus = {
    "Bb:16 | C:16 | Dm:16 | Dm:16 | Bb:16 | C:16 | A7sus4:8 A7:8 | Dm:16 |",
    "f f6:6> d6:2 bb5:8 | g6:6> e6:2 c6:8 | a6:4> f6:4 d6:4 a5:4 | d6:12 r:4 |"
    " f6:6> d6:2 bb5:4 d6:4 | e6:6> g6:2 c6:8 | d6:4 e6:4 c#6:4 e6:4> | d6:8> r:8 |",
    "f X..x..x...X..x.. | X..x..x...X..x.. | X..x..x...X..x.. | X..x..x...X..x.. |"
    " X..x..x...X..x.. | X..x..x...X..x.. | X..x..x.X..x..x. | X....... ........ |",
    "mf x--------------- | x--------------- | x--------------- | x--------------- |"
    " x--------------- | x--------------- | x-------x------- | x--------------- |",
    "f R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. |"
    " R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.O.R.O.R.O.F.A. |",
    "drive drive drive drive2 drive drive drive2 fill",
    "crash none none none crash none none none",
};

// The tension comes from density: the brass strikes twice a bar, then four times, then eight,
// while the snare goes from one hit in half to eight in build and sixteen in climb. A7sus4 and A7
// take a full bar each, which delays the return to Bb.
const Section kBreakdown = {
    "Bb:16 | C:16 | A7sus4:16 | A7:16 |",
    "mf d5:4 f5:4 bb5:4 d6:4 | e5:4 g5:4 c6:4 e6:4 |"
    " f f5:2 a5:2 d6:2 f6:2 a5:2 d6:2 f6:2 a6:2 | g6:4> e6:4 c#6:4 a5:4 |",
    "mp x-------x------- | x-------x------- | mf x...x...x...x... | f x.x.x.x.x.x.x.x. |",
    "mf x--------------- | x--------------- | x--------------- | f x--------------- |",
    "mf R.......R....... | R.......R....... | R.R.R.R.R.R.R.R. | f R.O.R.O.R.O.F.A. |",
    "half half2 build climb",
    "crash none none none",
};

// Six bars of the lead repeat kChorus, now at ff. The chorus there closed on Dm; this one stops on
// A7, so the tune resolves only when the loop returns to the Dm of kIntro. Brass and bass end with
// the same bar as the intro, which ties the seam together.
const Section kLastChorus = {
    "Bb:16 | C:16 | Dm:16 | Dm:16 | Bb:16 | C:16 | Gm:16 | A7:16 |",
    "ff f6:6> d6:2 bb5:8 | g6:6> e6:2 c6:8 | a6:4> f6:4 d6:4 a5:4 | d6:12 r:4 |"
    " f6:6> d6:2 bb5:4 d6:4 | e6:6> g6:2 c6:8 | d6:4> bb5:4 g5:4 bb5:4 | c#6:4> e6:4 a6:6 r:2 |",
    "f X..x..x...X..x.. | X..x..x...X..x.. | X..x..x...X..x.. | X..x..x...X..x.. |"
    " X..x..x...X..x.. | X..x..x...X..x.. | X..x..x...X..x.. | X.....x.X...x.x. |",
    "mf x--------------- | x--------------- | x--------------- | x--------------- |"
    " x--------------- | x--------------- | x--------------- | x--------------- |",
    "f R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. |"
    " R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.R.O.R.R.R.O.R. | R.O.R.O.R.O.F.A. |",
    "drive drive drive drive2 drive drive drive2 home",
    "crash none none none crash none none none",
};

} // namespace

// Joins each column over the section order, turns the chords into one shared harmony, adds the
// parts one after another and writes the file last, once all the notes are in.
void WriteSecondSkyTune(const std::filesystem::path& path) {
    const std::vector<const Section*> order = {&kIntro, &kRun, &kChorus, &kBreakdown, &kLastChorus};
    // 4 + 8 + 8 + 4 + 8 = 32 bars; at 150 beats a minute that is 128 beats, or 51.2 seconds.
    Song song("Sky 2", 150, 32, -0.1);
    const std::vector<Chord> harmony = ParseChords(Join(order, &Section::chords));

    MidiTrack& lead = song.Part("Saw lead", 0, gm::kSawLead, 92, 64, 45);
    song.Line(lead, 0, Join(order, &Section::lead), 0.85);
    MidiTrack& brass = song.Part("Synth brass", 1, gm::kSynthBrass, 82, 44, 50);
    song.Comp(brass, 1, harmony, Join(order, &Section::brass), 53, 0.5);
    MidiTrack& strings = song.Part("Synth strings", 2, gm::kSynthStrings, 74, 84, 80);
    song.Comp(strings, 2, harmony, Join(order, &Section::strings), 57, 0.99);
    MidiTrack& bass = song.Part("Synth bass", 3, gm::kSynthBass, 96, 64, 10);
    song.Bass(bass, 3, harmony, Join(order, &Section::bass), 26, 0.7);

    // The drum channel picks its instruments by key, not by program, so the program is just 0.
    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 90, 64, 30);
    using namespace drum;
    // The kick falls on steps 0, 4, 8 and 12 except in half and half2, which thin it out, and
    // climb, which doubles it. In engineFill and roll the closed hat stops at step 8, where the
    // snare takes over the sixteenths. In fill the snare ends at step 11 and the toms run down
    // over 12 to 15.
    const Grooves grooves = {
        {"engine",
         {{kKick, "x...x...x...x..."}, {kClap, "....x.......x..."}, {kClosedHat, "xoxoxoxoxoxoxoxo"}}},
        {"engine2",
         {{kKick, "x...x...x...x.x."},
          {kClap, "....x.......x..."},
          {kClosedHat, "xoxoxoxoxoxoxoxo"},
          {kOpenHat, "..............x."}}},
        {"engineFill",
         {{kKick, "x...x...x...x..."}, {kClosedHat, "xoxoxoxo........"}, {kSnare, "........xoxoxxXX"}}},
        {"pulse",
         {{kKick, "x...x...x...x..."},
          {kClap, "....x.......x..."},
          {kClosedHat, "xoxoxoxoxoxoxoxo"},
          {kOpenHat, "..x...x...x...x."}}},
        {"pulse2",
         {{kKick, "x...x...x...x.x."},
          {kClap, "....x.......x..."},
          {kSnare, ".......g.......g"},
          {kClosedHat, "xoxoxoxoxoxoxoxo"},
          {kOpenHat, "..x...x...x...x."}}},
        {"roll",
         {{kKick, "x...x...x...x..."}, {kSnare, "....x...xoxoXXXX"}, {kClosedHat, "xoxoxoxo........"}}},
        {"drive",
         {{kKick, "x...x...x...x..."},
          {kSnare, "....X.......X..."},
          {kClap, "....x.......x..."},
          {kRide, "x.x.x.x.x.x.x.x."},
          {kOpenHat, "..x...x...x...x."}}},
        {"drive2",
         {{kKick, "x...x...x...x.x."},
          {kSnare, "....X.......X.o."},
          {kClap, "....x.......x..."},
          {kRide, "x.x.x.x.x.x.x.x."},
          {kCrash, "..............X."}}},
        {"fill",
         {{kKick, "x...x...x...x..."},
          {kSnare, "....X...xoxo...."},
          {kHighTom, "............x..."},
          {kMidTom, ".............x.."},
          {kFloorTom, "..............xX"}}},
        {"half", {{kKick, "x.........x....."}, {kSnare, "........X......."}, {kRide, "x...x...x...x..."}}},
        {"half2", {{kKick, "x.........x...x."}, {kSnare, "........X.....g."}, {kRide, "x...x...x...x.x."}}},
        {"build", {{kKick, "x...x...x...x..."}, {kSnare, "o.o.o.o.x.x.x.x."}}},
        {"climb", {{kKick, "x.x.x.x.x.x.x.x."}, {kSnare, "xoxoxoxoXxXxXXXX"}}},
        {"home",
         {{kKick, "x...x...x...x..."},
          {kSnare, "....X.......X.xo"},
          {kClap, "....x.......x..."},
          {kRide, "x.x.x.x.x.x....."}}},
        {"crash", {{kCrash, "X..............."}}},
        {"none", {}},
    };
    // Both lists go onto the same track and must each name 32 bars. The second puts a crash on
    // every fourth bar, from bar 1 to bar 29, and none fills the bars between to keep the count.
    song.Drums(drums, grooves, Join(order, &Section::drums));
    song.Drums(drums, grooves, Join(order, &Section::cymbals));
    song.Write(path);
}
