// The title theme: a broad, welcoming march in B flat major. A trumpet call
// opens it, the tune (A) answers, the strings lift it higher (B), a French horn
// sings the quiet bridge alone, and the tune comes back in full before the call
// starts it over.
//
//   intro 2 | A 8 | B 8 | bridge 4 | A' 6      28 bars at 96 beats a minute, 70 s
#include "song_builder.h"
#include "songs.h"

namespace {

// The columns of one section. Trumpet and horn are melodies with their pitches written out;
// strings, piano, bass and timpani hold only patterns and take their pitches from the chords, so a
// changed chord moves those four but not the two melodies.
struct Section {
    const char* chords;
    const char* trumpet;
    const char* horn;
    const char* strings;
    const char* piano;
    const char* bass;
    const char* timpani;
    const char* drums;
};

// The call rises f4, bb4, d5, f5 after half a bar of rest, the notes of the B flat chord. The same
// half bar comes back at the end of kBridge, so a change to the call belongs in both places.
const Section kIntro = {
    "Bb:16 | F7sus4:8 F7:8 |",
    "mf r:8 f4:2 bb4:2 d5:2 f5:2 | f  g5:6 f5:2 eb5:4 c5:4 |",
    "mp bb3:16 | c4:8 a3:8 |",
    "mf x--------------- | x-------x------- |",
    "mf 1-5-3-5-6-5-3-5- | 1-5-3-5-6-5-3-5- |",
    "mf R-------F------- | R-------R---O-L- |",
    "mp R-------........ | ........r-r-r-rr |",
    "f roll call",
};

// Where a bar has one chord the piano figure goes on to 6 at step 8; in bars 6 and 7, which change
// chord there, it starts again from 1. In bar 8 the trumpet, horn, strings and piano all fall
// silent for the last four sixteenths, which leaves the timpani roll and the toms of the fill
// groove to lead into kLift.
const Section kTune = {
    "Bb:16 | Gm:16 | Eb:16 | F:16 | Bb:16 | Dm:8 Gm:8 | Eb:8 F:8 | Bb:16 |",
    "mf f4:3 bb4:1 d5:4> f5:6 d5:2 | g5:3 f5:1 d5:4 bb4:8 | c5:3 d5:1 eb5:4> g5:6 f5:2 |"
    " f5:6 eb5:2 d5:4 c5:4 | f4:3 bb4:1 d5:4> f5:6 bb5:2 | a5:4 f5:4 g5:4 d5:4 |"
    " eb5:3 f5:1 g5:4 f5:3 eb5:1 d5:2 c5:2 | bb4:12> r:4 |",
    "mp d4:8 f4:8 | d4:16 | eb4:8 g4:8 | c4:8 a3:8 | d4:8 f4:8 | f4:8 d4:8 | bb3:8 c4:8 | d4:12 r:4 |",
    "mf x--------------- | x--------------- | x--------------- | x--------------- |"
    " x--------------- | x-------x------- | x-------x------- | x-------x---.... |",
    "mp 1-5-3-5-6-5-3-5- | 1-5-3-5-6-5-3-5- | 1-5-3-5-6-5-3-5- | 1-5-3-5-6-5-3-5- |"
    " 1-5-3-5-6-5-3-5- | 1-5-3-5-1-5-3-5- | 1-5-3-5-1-5-3-5- | 1-5-3-5-X---.... |",
    "mf R---F---R---F--- | R---F---R---F--- | R---F---R---F--- | R---F---R-F-R-A- |"
    " R---F---R---F--- | R---F---R---F--- | R---F---R---F--- | R---F---R-------",
    "mf R-------........ | ................ | ................ | ............r-r- |"
    " R-------........ | ................ | ................ | R-------r-r-rrrr |",
    "march march march march2 march march march fill",
};

// The strings strike twice in each bar, even under a chord that lasts the whole bar, which keeps
// the section moving. The trumpet reaches d6 across bars 3 and 4, its highest note in the theme,
// and the timpani close with the longest roll, running sixteenths through the last half bar.
const Section kLift = {
    "Eb:16 | F:16 | Dm:16 | Gm:16 | Cm7:16 | F:16 | Eb:8 F:8 | Gm:8 F:8 |",
    "f g5:6 f5:2 eb5:4 g5:4 | a5:6 g5:2 f5:4 c5:4 | d5:4 f5:4 a5:4> d6:4 | d6:8 bb5:4 g5:4 |"
    " eb5:4 g5:4 bb5:4 c6:4> | c6:6 a5:2 f5:8 | g5:4 eb5:4 a5:4 f5:4 | bb5:6 a5:2 g5:4 f5:4 |",
    "mf eb4:16 | c4:16 | d4:8 f4:8 | d4:16 | c4:8 eb4:8 | c4:8 a3:8 | bb3:8 c4:8 | d4:8 c4:8 |",
    "f x-------x------- | x-------x------- | x-------x------- | x-------x------- |"
    " x-------x------- | x-------x------- | x-------x------- | x-------X-------",
    "mf 1-3-5-3-1-3-5-3- | 1-3-5-3-1-3-5-3- | 1-3-5-3-1-3-5-3- | 1-3-5-3-1-3-5-3- |"
    " 1-3-5-3-1-3-5-3- | 1-3-5-3-1-3-5-3- | 1-3-5-3-1-3-5-3- | 1-3-5-3-1-3-5-3-",
    "f R--RF---R--RF--- | R--RF---R--RF--- | R--RF---R--RF--- | R--RF---R--RF--- |"
    " R--RF---R--RF--- | R--RF---R--RF--- | R--RF---R--RF--- | R-------R---F-A-",
    "f R-------........ | ................ | ................ | ................ |"
    " R-------........ | ................ | ................ | R---r-r-rrrrrrrr",
    "lift lift lift lift lift lift lift fill",
};

// Trumpet, piano and timpani have their silent bars written out, so that what follows still lands
// in time. The trumpet returns only in the second half of bar 4, over F7, together with the
// timpani roll and the call groove heard in the intro.
const Section kBridge = {
    "Gm:16 | Eb:16 | Cm7:16 | F7sus4:8 F7:8 |",
    "r:16 | r:16 | r:16 | mf r:8 f4:2 bb4:2 d5:2 f5:2 |",
    "mf g4:6 a4:2 bb4:4 d5:4> | eb5:8 d5:4 bb4:4 | c5:6 bb4:2 a4:4 g4:4 | a4:8 f4:8 |",
    "p x--------------- | x--------------- | x--------------- | mp x-------x------- |",
    "p ................ | ................ | ................ | ................ |",
    "p R--------------- | R--------------- | R--------------- | R-------R-------",
    "p ................ | ................ | ................ | ........r-r-rrrr |",
    "mp hush hush hush call",
};

// Six bars, not eight: after the first four the tune goes straight to its close. The trumpet keeps
// the 3+1+4+6+2 rhythm of kTune's opening but starts on f5, an octave higher. It ends on bb5, and
// the half bar of F7 under its rest leads back to the intro's B flat.
const Section kReturn = {
    "Bb:16 | Gm:16 | Eb:16 | F:16 | Eb:8 F:8 | Bb:8 F7:8 |",
    "f f5:3 d5:1 f5:4> bb5:6 a5:2 | g5:3 f5:1 d5:4 bb4:8 | c5:3 d5:1 eb5:4> g5:6 bb5:2 |"
    " a5:6 g5:2 f5:4 a5:4 | bb5:4 g5:4 c6:4> a5:4 | bb5:8> r:8 |",
    "f d5:8 bb4:8 | bb4:8 d5:8 | g4:8 bb4:8 | a4:8 c5:8 | g4:8 a4:8 | f4:8 eb4:8 |",
    "f x--------------- | x--------------- | x--------------- | x--------------- |"
    " x-------x------- | x-------x-------",
    "mf 1-5-3-5-6-5-3-5- | 1-5-3-5-6-5-3-5- | 1-5-3-5-6-5-3-5- | 1-5-3-5-6-5-3-5- |"
    " 1-5-3-5-1-5-3-5- | 1-5-3-5-1-5-3-5-",
    "f R--RF---R--RF--- | R--RF---R--RF--- | R--RF---R--RF--- | R--RF---R--RF--- |"
    " R---F---R---F--- | R-------R---L---",
    "f R-------........ | ................ | ................ | ................ |"
    " R-------R------- | R-------r-r-rrrr",
    "lift lift lift lift march2 fill",
};

} // namespace

// Builds the theme from its columns: the two melodies go through Line, the chordal parts through
// Comp, and both the bass and the timpani through Bass, all over the same harmony. Writing the
// file comes last.
void WriteTitleTheme(const std::filesystem::path& path) {
    const std::vector<const Section*> order = {&kIntro, &kTune, &kLift, &kBridge, &kReturn};
    // 2 + 8 + 8 + 4 + 6 = 28 bars, which must change with the order above.
    Song song("Velmora 2 - title", 96, 28);
    const std::vector<Chord> harmony = ParseChords(Join(order, &Section::chords));

    MidiTrack& lead = song.Part("Trumpet", 0, gm::kTrumpet, 104, 60, 50);
    song.Line(lead, 0, Join(order, &Section::trumpet), 0.9);
    MidiTrack& counter = song.Part("French horn", 1, gm::kFrenchHorn, 88, 80, 60);
    song.Line(counter, 1, Join(order, &Section::horn), 0.95);
    MidiTrack& pad = song.Part("Strings", 2, gm::kStrings, 84, 44, 70);
    song.Comp(pad, 2, harmony, Join(order, &Section::strings), 55, 0.98);
    MidiTrack& keys = song.Part("Piano", 3, gm::kPiano, 72, 84, 40);
    song.Comp(keys, 3, harmony, Join(order, &Section::piano), 48, 0.85);
    MidiTrack& low = song.Part("Bass", 4, gm::kFingerBass, 96, 64, 20);
    song.Bass(low, 4, harmony, Join(order, &Section::bass), 34);
    MidiTrack& drumsTrack = song.Part("Drums", kDrumChannel, 0, 90, 64, 35);
    MidiTrack& kettle = song.Part("Timpani", 5, gm::kTimpani, 92, 64, 50);
    // The channel is given here and in Part, and the two must agree, or the notes would sound with
    // another part's instrument.
    song.Bass(kettle, 5, harmony, Join(order, &Section::timpani), 41, 0.95);

    using namespace drum;
    // The snare marks beats 2 and 4, steps 4 and 12, in march and lift; hush moves that beat to
    // the side stick, so the bridge keeps its pulse while it stays quiet.
    const Grooves grooves = {
        {"roll", {{kSnare, "g.g.g.gog.o.oxox"}, {kCrash, "X..............."}, {kKick, "x..............."}}},
        {"call", {{kSnare, "x.......gogoxoxX"}, {kKick, "x.......x......."}, {kLowTom, "..........o.o..."}}},
        {"march",
         {{kKick, "x.......x......."},
          {kSnare, "....x..g....x.go"},
          {kClosedHat, "x.x.x.x.x.x.x.x."},
          {kCrash, "................"}}},
        {"march2",
         {{kKick, "x.......x.x....."}, {kSnare, "..g.x..g..g.x.xo"}, {kClosedHat, "x.x.x.x.x.x.x.x."}}},
        {"lift",
         {{kKick, "x.....x.x......."},
          {kSnare, "....X.......X..g"},
          {kRide, "x.x.x.x.x.x.x.x."},
          {kCrash, "................"}}},
        {"hush", {{kSideStick, "....o.......o..."}, {kRide, "o...o...o...o..."}}},
        {"fill",
         {{kKick, "x.......x......."},
          {kSnare, "....x...xoxoXoXo"},
          {kHighTom, "........o......."},
          {kMidTom, "..........o....."},
          {kFloorTom, "............x.x."}}},
        {"crash", {{kCrash, "X..............."}}},
        {"none", {}},
    };
    // The section grooves and the cymbals share one track. The cymbal list is written out by hand,
    // 2 + 8 + 8 + 4 + 6 = 28 names with crashes on bars 1, 3, 11 and 23, so it must be recounted
    // when a section changes length.
    song.Drums(drumsTrack, grooves, Join(order, &Section::drums));
    // a cymbal opens each section but the quiet bridge
    song.Drums(drumsTrack, grooves,
               "crash none crash " + Repeat("none", 7) + "crash " + Repeat("none", 7) + Repeat("none", 4) +
                   "crash " + Repeat("none", 5));
    song.Write(path);
}
