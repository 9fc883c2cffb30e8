// Sky: the second play song, wide and floating, D major. An alto saxophone
// sings long phrases cut three-three-two over electric piano that pushes the
// same rhythm, first in a half-time feel (A), then with a full backbeat and
// the strings (B); a short bridge leaves the piano alone in the air, and the
// last chorus, the peak, ends as a level's plane lands and turns back home.
//
//   A 8 | B 8 | bridge 2 | B' 8      26 bars at 116 beats a minute, 54 s
#include "song_builder.h"
#include "songs.h"

namespace {

// One section of the tune, a column of notation for each part. The columns are joined across the
// sections one by one, so within a section they must all cover the same number of bars, or the
// parts drift against each other from there on. Every field has the same type, so strings given in
// the wrong order would still compile.
struct Section {
    const char* chords;
    const char* sax;
    // One character for each sixteenth, 16 to a bar, giving only the rhythm; the pitches come from
    // the chords.
    const char* strings;
    const char* piano;
    const char* bass;
    const char* drums;
    const char* cymbals;
};

// The sax's first bar counts 3+3+2+4+4 = 16 sixteenths and the piano strikes steps 0, 3, 6, 8, 11
// and 14, so the two meet on 0, 3, 6 and 8. The strings have eight silent bars written out,
// because without them their entry in kB would come too early.
const Section kA = {
    "D:16 | F#m7:16 | Gmaj7:16 | A7sus4:8 A7:8 | Bm7:16 | F#m7:16 | Gmaj7:16 | Em7:8 A7:8 |",
    "mf f#5:3> a5:3 d6:2 c#6:4 a5:4 | e5:3> a5:3 c#6:2 b5:8 | d5:3> g5:3 b5:2 a5:4 f#5:4 | e5:12 r:4 |"
    " f#5:3> b5:3 d6:2 c#6:4 b5:4 | a5:3> c#6:3 e6:2 d6:4 c#6:4 | b5:6 a5:2 f#5:4 d5:4 | e5:4 g5:4 a5:8 |",
    "................ | ................ | ................ | ................ |"
    " ................ | ................ | ................ | ................ |",
    "mp x..x..x.x..x..x. | x..x..x.x..x..x. | x..x..x.x..x..x. | x..x..x.x..x..x. |"
    " x..x..x.x..x..x. | x..x..x.x..x..x. | x..x..x.x..x..x. | x..x..x.x..x.x.x |",
    "mf R-----R-F------- | R-----R-F------- | R-----R-F------- | R-----R-R-----A- |"
    " R-----R-F------- | R-----R-F------- | R-----R-F------- | R-----R-R---F-A- |",
    "air air air air2 air air air swell",
    "crash none none none none none none none",
};

// In bar 8 the piano, the bass and the kick and crash of the land groove all strike step 8, where
// the chord changes to A; piano and bass then stop pushing, which clears the air for the bridge.
// Bars 7 and 8 hold two chords each, so the strings strike again at step 8.
const Section kB = {
    "Gmaj7:16 | A:16 | F#m7:16 | Bm7:16 | Gmaj7:16 | A:16 | Bm7:8 A:8 | G:8 A:8 |",
    "f d6:6> c#6:2 b5:4 d6:4 | e6:8> c#6:4 a5:4 | c#6:6> b5:2 a5:4 c#6:4 | d6:8> f#5:4 a5:4 |"
    " b5:6> a5:2 g5:4 b5:4 | c#6:6> e6:2 a5:8 | b5:4 d6:4 c#6:4 a5:4 | b5:4 a5:4 g5:4 e5:4 |",
    "mf x--------------- | x--------------- | x--------------- | x--------------- |"
    " x--------------- | x--------------- | x-------x------- | x-------x------- |",
    "mf X..x..x.x..x..x. | X..x..x.x..x..x. | X..x..x.x..x..x. | X..x..x.x..x..x. |"
    " X..x..x.x..x..x. | X..x..x.x..x..x. | X..x..x.X..x..x. | X..x..x.X....... |",
    "f R..R..R.F..F..O. | R..R..R.F..F..O. | R..R..R.F..F..O. | R..R..R.F..F..A. |"
    " R..R..R.F..F..O. | R..R..R.F..F..O. | R..R..R.R..R..R. | R..R..R.R-------",
    "soar soar soar soar2 soar soar soar2 land",
    "crash none none none crash none none none",
};

// The sax rests for 24 of the 32 sixteenths, then climbs in eighths from e5 to c#6, one step below
// the d6 that opens kB2.
const Section kBridge = {
    "Em7:16 | A7sus4:8 A7:8 |",
    "r:16 | mf r:8 e5:2 f#5:2 a5:2 c#6:2 |",
    "p x--------------- | mp x-------x------- |",
    "mp 1..2..3.5..3..2. | 1..2..3.5.6.7.8. |",
    "p R--------------- | mf R-------R-----A- |",
    "float lift",
    "none none",
};

// The first six bars match kB in every column, so a change to the tune there belongs in both. The
// ending differs: the sax comes home to d6 over D, and the last half bar of A7 leads back to the D
// chord that starts the loop.
const Section kB2 = {
    "Gmaj7:16 | A:16 | F#m7:16 | Bm7:16 | Gmaj7:16 | A:16 | Em7:8 A7:8 | D:8 A7:8 |",
    "f d6:6> c#6:2 b5:4 d6:4 | e6:8> c#6:4 a5:4 | c#6:6> b5:2 a5:4 c#6:4 | d6:8> f#5:4 a5:4 |"
    " b5:6> a5:2 g5:4 b5:4 | c#6:6> e6:2 a5:8 | g5:4 b5:4 a5:4 c#6:4 | d6:8> r:8 |",
    "mf x--------------- | x--------------- | x--------------- | x--------------- |"
    " x--------------- | x--------------- | x-------x------- | x-------x------- |",
    "mf X..x..x.x..x..x. | X..x..x.x..x..x. | X..x..x.x..x..x. | X..x..x.x..x..x. |"
    " X..x..x.x..x..x. | X..x..x.x..x..x. | X..x..x.X..x..x. | X..x..x.x..x..x. |",
    "f R..R..R.F..F..O. | R..R..R.F..F..O. | R..R..R.F..F..O. | R..R..R.F..F..A. |"
    " R..R..R.F..F..O. | R..R..R.F..F..O. | R..R..R.R..R..R. | R-----R-R-----A- |",
    "soar soar soar soar2 soar soar soar2 turn",
    "crash none none none crash none none none",
};

} // namespace

void WriteSkyTune(const std::filesystem::path& path) {
    const std::vector<const Section*> order = {&kA, &kB, &kBridge, &kB2};
    // The bar count must follow the order above: 8 + 8 + 2 + 8 = 26.
    Song song("Sky", 116, 26, -0.3);
    // Strings, piano and bass all read this one list, so they change chord together. The sax line
    // has its pitches written out and does not follow, so new chords may need new sax notes.
    const std::vector<Chord> harmony = ParseChords(Join(order, &Section::chords));

    MidiTrack& sax = song.Part("Alto saxophone", 0, gm::kAltoSax, 100, 70, 60);
    song.Line(sax, 0, Join(order, &Section::sax), 0.94);
    MidiTrack& strings = song.Part("Strings", 1, gm::kSlowStrings, 80, 30, 85);
    song.Comp(strings, 1, harmony, Join(order, &Section::strings), 57, 0.99);
    MidiTrack& piano = song.Part("Electric piano", 2, gm::kElectricPiano, 86, 94, 60);
    song.Comp(piano, 2, harmony, Join(order, &Section::piano), 50, 0.7);
    MidiTrack& bass = song.Part("Fretless bass", 3, gm::kFretlessBass, 100, 64, 25);
    song.Bass(bass, 3, harmony, Join(order, &Section::bass), 38, 0.92);

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 84, 64, 45);
    using namespace drum;
    // Each pattern is one bar of sixteenths, four to a beat. A hit at step 8 is therefore beat 3,
    // the half-time snare of air, while steps 4 and 12 are beats 2 and 4, the backbeat of soar.
    // The sections pick grooves by these names, so a renamed groove must be renamed there too.
    const Grooves grooves = {
        // half time: the snare on the third beat only
        {"air", {{kKick, "x.....x........."}, {kSnare, "........x......."}, {kRide, "x.x.x.x.x.x.x.x."}}},
        {"air2",
         {{kKick, "x.....x.....x..."},
          {kSnare, "........x.....g."},
          {kRide, "x.x.x.x.x.x.x.x."},
          {kPedalHat, "..x...x...x...x."}}},
        {"swell",
         {{kKick, "x.....x........."},
          {kSnare, "........x......."},
          {kRide, "x.x.x.x.x......."},
          {kHighTom, "..........o.o..."},
          {kMidTom, "............o..."},
          {kFloorTom, "..............x."}}},
        {"soar",
         {{kKick, "x.....x.x.....x."},
          {kSnare, "....x.......x..."},
          {kClosedHat, "x.x.x.x.x.x.x.x."},
          {kOpenHat, "..............x."}}},
        {"soar2",
         {{kKick, "x.....x.x.x....."},
          {kSnare, "....x..g....x..."},
          {kClosedHat, "x.x.x.x.x.x.x.x."},
          {kTambourine, "....x.......x..."}}},
        {"land",
         {{kKick, "x.....x.x......."},
          {kSnare, "....x.......xoxo"},
          {kClosedHat, "x.x.x.x.x.x....."},
          {kCrash, "........X......."}}},
        {"float", {{kShaker, "o.o.o.o.o.o.o.o."}, {kSideStick, "........o......."}}},
        {"lift", {{kShaker, "o.o.o.o.o.o.o.o."}, {kSnare, "........g.g.o.ox"}, {kKick, "x.......x......."}}},
        {"turn",
         {{kKick, "x.....x.x......."},
          {kSnare, "....x.......x.o."},
          {kClosedHat, "x.x.x.x.x.x.x..."},
          {kRide, "..............x."}}},
        {"crash", {{kCrash, "X..............."}}},
        {"none", {}},
    };
    song.Drums(drums, grooves, Join(order, &Section::drums));
    song.Drums(drums, grooves, Join(order, &Section::cymbals));
    song.Write(path);
}
