// Guitar: the third play song, a driving rock tune in E minor. A guitar riff
// opens it, the verse talks in short phrases over palm-muted chugs, a
// pre-chorus climbs, the chorus rings out over open power chords and organ,
// the peak, and the riff comes back as a level's plane lands, leading round
// to the start.
//
//   riff 4 | verse 8 | pre-chorus 4 | chorus 8 | riff 4      28 bars at 132 beats a minute, 51 s
#include "song_builder.h"
#include "songs.h"

namespace {

// Holds one section of the tune as parallel texts, one per part, which WriteGuitarTune strings
// together with Join before they are parsed. A note's time comes from its position in the joined
// text, so the texts of a section must cover the same number of bars, with rests written out where
// a part is silent; a missing bar would pull the rest of that part forward. The fields are filled
// by position and share one type, so two swapped texts still compile.
struct Section {
    const char* chords;
    const char* lead;
    const char* rhythm;
    const char* organ;
    const char* bass;
    const char* drums;
    const char* cymbals;
};

// Played twice, as opening and close, so an edit here changes both. Bass letters follow the chord
// under their step: in the second bar R is E on steps 0 to 6 and G from step 8. The closing A
// looks past the section's end: before the verse's Em it is D#.
const Section kRiff = {
    "Em:16 | Em:8 G:8 | Am:8 G:8 | D:8 B:8 |",
    "f e5:2> e5:1 g5:1 e5:2 a5:2 e5:2 b5:2> a5:2 g5:2 | e5:2> e5:1 g5:1 e5:2 d5:2 g5:4 f#5:2 g5:2 |"
    " a5:2> a5:1 c6:1 a5:2 g5:2 b5:4 a5:2 g5:2 | f#5:4> d5:2 a5:2 b5:6> d#5:2 |",
    "f X.x.x.x.X.x.x.x. | X.x.x.x.X.x.x.x. | X.x.x.x.X.x.x.x. | X.x.x.x.X---x.x. |",
    "................ | ................ | ................ | ................ |",
    "f R.R.R.R.R.R.R.R. | R.R.R.R.R.R.R.R. | R.R.R.R.R.R.R.R. | R.R.R.R.R.R.F.A. |",
    "riff riff riff kick",
    "crash none none none",
};

// The last bar breaks the chug: guitar, bass and the kick of verseEnd strike together on steps 0,
// 6 and 8, so moving one of them means moving the other two.
const Section kVerse = {
    "Em:16 | C:16 | G:16 | D:16 | Em:16 | C:16 | Am:8 C:8 | D:16 |",
    "mf r:4 b4:2 b4:2 d5:2 e5:2> r:2 e5:2 | g5:2 e5:2 d5:2 e5:6 r:4 | r:4 b4:2 b4:2 d5:2 g5:2> r:2 g5:2 |"
    " a5:2 g5:2 f#5:2 d5:6 r:4 | r:4 e5:2 e5:2 g5:2 b5:2> r:2 b5:2 | c6:2 b5:2 g5:2 e5:6 r:4 |"
    " a5:3 g5:1 e5:4 g5:3 e5:1 c5:4 | d5:12 r:4 |",
    "mp x.xx.xx.x.xx.xx. | x.xx.xx.x.xx.xx. | x.xx.xx.x.xx.xx. | x.xx.xx.x.xx.x.x |"
    " x.xx.xx.x.xx.xx. | x.xx.xx.x.xx.xx. | x.xx.xx.x.xx.xx. | X-----x.X-------",
    "................ | ................ | ................ | ................ |"
    " ................ | ................ | ................ | ................ |",
    "mf R.RRR.RRR.RRR.RR | R.RRR.RRR.RRR.RR | R.RRR.RRR.RRR.RR | R.RRR.RRR.RRR.RA |"
    " R.RRR.RRR.RRR.RR | R.RRR.RRR.RRR.RR | R.RRR.RRR.RRR.RR | R-----R.R---F-A- |",
    "verse verse verse verse2 verse verse verse verseEnd",
    "crash none none none none none none none",
};

// The climb is staged inside the texts: the lead goes from mf to f at the third bar, the organ
// from mp to mf at the fourth. A mark holds through the joined text until the next one, so rhythm
// and bass stay at mf until the chorus sets f.
const Section kPre = {
    "C:16 | D:16 | Em:8 D:8 | C:8 D:8 |",
    "mf e5:4 g5:4 c6:4 b5:4 | a5:4 f#5:4 d6:4 c6:4 | f b5:4 g5:4 a5:4 f#5:4 | g5:4 e5:4 a5:4 b5:4> |",
    "mf x.x.x.x.x.x.x.x. | x.x.x.x.x.x.x.x. | x.x.x.x.x.x.x.x. | X.x.x.x.X.x.x.x. |",
    "mp x--------------- | x--------------- | x-------x------- | mf x-------x------- |",
    "mf R.R.R.R.R.R.R.R. | R.R.R.R.R.R.R.R. | R.R.R.R.R.R.R.R. | R.R.R.R.R.R.F.A. |",
    "climb climb climb2 snareRun",
    "none none none none",
};

// The lead's d#6 in the seventh bar and d#5 in the last are the third of B7, a semitone under the
// E that follows: e6 in the next bar, then e5 as the riff returns.
const Section kLastChorus = {
    "Em:16 | C:16 | G:16 | D:16 | Em:16 | C:16 | Am:8 B7:8 | Em:8 B7:8 |",
    "f e6:6> d6:2 b5:4 g5:4 | c6:6> b5:2 g5:4 e5:4 | d6:6> b5:2 g5:4 d5:4 | f#5:4 a5:4 d6:8> |"
    " e6:6> d6:2 b5:4 e6:4 | g6:6> e6:2 c6:8 | c6:4 a5:4 b5:4 d#6:4> | e6:8> r:4 d#5:4 |",
    "f X-------x-x-x--- | X-------x-x-x--- | X-------x-x-x--- | X-------x-x-x--- |"
    " X-------x-x-x--- | X-------x-x-x--- | X-------X------- | X.x.x.x.X.x.x.x. |",
    "mf x--------------- | x--------------- | x--------------- | x--------------- |"
    " x--------------- | x--------------- | x-------x------- | x-------x------- |",
    "f R.R.R.R.O.R.R.R. | R.R.R.R.O.R.R.R. | R.R.R.R.O.R.R.R. | R.R.R.R.O.R.F.A. |"
    " R.R.R.R.O.R.R.R. | R.R.R.R.O.R.R.R. | R.R.R.R.R.R.R.R. | R.R.R.R.R.R.R.A. |",
    "chorus chorus chorus chorus2 chorus chorus chorus2 turnaround",
    "crash none none none crash none none none",
};

} // namespace

void WriteGuitarTune(const std::filesystem::path& path) {
    const std::vector<const Section*> order = {&kRiff, &kVerse, &kPre, &kLastChorus, &kRiff};
    // 28 is 4 + 8 + 4 + 8 + 4, the bars of the sections in `order`. Length() works from this
    // number and not from the texts, so adding or dropping a section means changing it too.
    Song song("Guitar", 132, 28, 0.3);
    // Parsed from the joined text so that chord starts count from the beginning of the song: the
    // verse's first Em starts at sixteenth 64. The patterns below run through the whole song as
    // well and need chords on the same clock.
    const std::vector<Chord> harmony = ParseChords(Join(order, &Section::chords));

    MidiTrack& lead = song.Part("Lead guitar", 0, gm::kOverdrive, 100, 76, 45);
    song.Line(lead, 0, Join(order, &Section::lead), 0.9);
    MidiTrack& rhythm = song.Part("Rhythm guitar", 1, gm::kDistortion, 78, 40, 25);
    // Bare fifths keep thirds, which turn muddy under distortion, out of this part: Em sounds as E
    // and B only.
    song.Comp(rhythm, 1, Fifths(harmony), Join(order, &Section::rhythm), 40, 0.85);
    MidiTrack& organ = song.Part("Organ", 2, gm::kDrawbarOrgan, 70, 90, 60);
    song.Comp(organ, 2, harmony, Join(order, &Section::organ), 55, 0.98);
    MidiTrack& bass = song.Part("Bass", 3, gm::kPickBass, 100, 64, 10);
    // Key 28 is the low E of a bass guitar. A root that would fall below it moves up, so D is
    // played at 38, not 26.
    song.Bass(bass, 3, harmony, Join(order, &Section::bass), 28, 0.8);

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 92, 64, 30);
    using namespace drum;
    // The charts call these grooves by name, so a name used in a section needs an entry here. An
    // entry without hits, none, still takes up its bar.
    const Grooves grooves = {
        {"riff",
         {{kKick, "x.x.....x.x....."}, {kSnare, "....X.......X..."}, {kClosedHat, "x.x.x.x.x.x.x.x."}}},
        {"kick",
         {{kKick, "x.x.....x.x.x.x."}, {kSnare, "....X.......XoXo"}, {kClosedHat, "x.x.x.x.x.x....."}}},
        {"verse",
         {{kKick, "x.....x.x......."}, {kSnare, "....x.......x..."}, {kClosedHat, "x.xox.xox.xox.xo"}}},
        {"verse2",
         {{kKick, "x.....x.x.....x."},
          {kSnare, "....x..g....x..g"},
          {kClosedHat, "x.xox.xox.xox.x."},
          {kOpenHat, "..............x."}}},
        {"verseEnd",
         {{kKick, "x.....x.x......."},
          {kSnare, "....x.......x.xx"},
          {kHighTom, "........o.o....."},
          {kClosedHat, "x.x.x.x........."}}},
        {"climb", {{kKick, "x...x...x...x..."}, {kSnare, "....x.......x..."}, {kRide, "x.x.x.x.x.x.x.x."}}},
        {"climb2", {{kKick, "x...x...x...x.x."}, {kSnare, "....x...x...x.x."}, {kRide, "x.x.x.x.x.x.x.x."}}},
        {"snareRun", {{kKick, "x...x...x...x..."}, {kSnare, "x.x.x.x.xxxxXXXX"}}},
        {"chorus",
         {{kKick, "x.x...x.x.x...x."},
          {kSnare, "....X.......X..."},
          {kRide, "x.x.x.x.x.x.x.x."},
          {kRideBell, "x.......x......."}}},
        {"chorus2",
         {{kKick, "x.x...x.x.x.x.x."},
          {kSnare, "....X.......X.g."},
          {kRide, "x.x.x.x.x.x.x.x."},
          {kCrash, "..............X."}}},
        {"turnaround",
         {{kKick, "x.x.....x.x....."}, {kSnare, "....X.......XoXX"}, {kClosedHat, "x.x.x.x.x.x....."}}},
        {"crash", {{kCrash, "X..............."}}},
        {"none", {}},
    };
    song.Drums(drums, grooves, Join(order, &Section::drums));
    // A second pass over the same track, again from the first bar, lays crashes over the grooves.
    // That way a crash can open a bar of chorus without a groove of its own.
    song.Drums(drums, grooves, Join(order, &Section::cymbals));
    song.Write(path);
}
