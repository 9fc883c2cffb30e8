// Pilot: the gentlest of the play songs, a bouncy tune in G major. A marimba
// riff starts it, the clarinet sings a skipping verse over off-beat guitar,
// the band drops to a soft breakdown that climbs into the flute's wider
// chorus, the peak, which ends as a level's plane lands and hands back to the
// riff.
//
//   intro 2 | verse 8 | breakdown 6 | chorus 8      24 bars at 108 beats a minute, 53 s
#include "song_builder.h"
#include "songs.h"

namespace {

// Holds one section of the tune as parallel texts, which WritePilotTune joins part by part and
// plays from the first bar. The marimba has two of them, a written-out riff and a chord pattern,
// that share one track and take turns: where one plays, the other rests. The lead's instrument is
// a number and cannot go through Join, so it is set in a loop of its own that works out where each
// section starts. The unnamed namespace keeps this type apart from the guitar tune's Section,
// whose fields differ; without it the two definitions would clash.
struct Section {
    const char* chords;
    int leadProgram; // the clarinet sings the verses, the flute the choruses
    const char* lead;
    const char* marimbaRiff;
    const char* marimba;
    const char* guitar;
    const char* bass;
    const char* drums;
    const char* cymbals;
};

// The lead's two bars of rest are what make the clarinet enter at sixteenth 32, with the verse.
// The bass ends on A, which takes the root of the verse's first chord, G, and so plays F#.
const Section kIntro = {
    "G:16 | D7:16 |",
    gm::kClarinet,
    "r:16 | r:16 |",
    "f g4:2 b4:2 d5:2 b4:2 g4:2 b4:2 d5:2 g5:2> | f#5:2 d5:2 a4:2 d5:2 c5:2 a4:2 f#4:2 a4:2 |",
    "................ | ................ |",
    "mf ..x...x...x...x. | ..x...x...x.x.x. |",
    "f R..RF..RR..RF.T. | R..RF..RR.R.F.A. |",
    "bounce pickup",
    "crash none",
};

// The marimba answers the clarinet in the second half of the bar and stays out of the seventh,
// where the chord changes midway. The lead's closing d5 e5 is a pickup into the breakdown's first
// e5, and the bass A beside it is D#, under the breakdown's Em.
const Section kVerse = {
    "G:16 | Em:16 | C:16 | D:16 | G:16 | Em:16 | Am7:8 D7:8 | G:16 |",
    gm::kClarinet,
    "mf r:2 d5:2 g5:2 a5:2 b5:3> a5:1 g5:2 d5:2 | e5:4 g5:2 e5:2 d5:6 r:2 |"
    " r:2 c5:2 e5:2 g5:2 a5:3> g5:1 e5:2 c5:2 | d5:4 f#5:2 a5:2 a5:6 r:2 |"
    " r:2 d5:2 g5:2 a5:2 b5:3> a5:1 g5:2 b5:2 | c6:4 b5:2 g5:2 e5:6 g5:2 |"
    " a5:3 g5:1 e5:2 c5:2 d5:3 e5:1 f#5:2 a5:2 | g5:10 r:2 d5:2 e5:2 |",
    "r:16 | r:16 | r:16 | r:16 | r:16 | r:16 | r:16 | r:16 |",
    "mp ........1.2.3.2. | ........3.2.1.2. | ........1.2.3.2. | ........3.2.1.2. |"
    " ........1.2.3.2. | ........3.2.1.2. | ................ | ........1.2.3.4. |",
    "mp ..x...x...x...x. | ..x...x...x...x. | ..x...x...x...x. | ..x...x...x.x.x. |"
    " ..x...x...x...x. | ..x...x...x...x. | ..x...x...x...x. | ..x...x...x.x.x. |",
    "mf R..RF..RR..RF.T. | R..RF..RR..RF.T. | R..RF..RR..RF.T. | R..RF..RR.R.F.A. |"
    " R..RF..RR..RF.T. | R..RF..RR..RF.T. | R..RF..RR..RF.R. | R..RF..RR.R.F.A. |",
    "bounce bounce bounce skip bounce bounce bounce turn",
    "crash none none none none none none none",
};

// The build comes from marks and density together: from the fifth bar the parts get louder and
// move from held or sparse notes to steady eighths. In the last bar the G of D7sus4 falls to the
// F# of D7 at step 8, which the marimba spells out by playing the four tones once over each chord.
const Section kBreakdown = {
    "Em:16 | C:16 | G:16 | D:16 | Em:16 | D7sus4:8 D7:8 |",
    gm::kClarinet,
    "p e5:6 g5:2 b5:4 a5:4 | g5:6 e5:2 c5:8 | d5:6 g5:2 b5:4 a5:4 | a5:12 r:4 |"
    " mf e5:2 f#5:2 g5:2 a5:2 b5:2 c6:2 d6:2 e6:2 | f d6:8 c6:4 a5:4 |",
    "r:16 | r:16 | r:16 | r:16 | r:16 | r:16 |",
    "p 1...2...3...2... | 1...2...3...2... | 1...2...3...2... | 1...2...3...2... |"
    " mp 1.2.3.2.1.2.3.2. | mf 1.2.3.4.1.2.3.4. |",
    "p x--------------- | x--------------- | x--------------- | x--------------- |"
    " mp x.x.x.x.x.x.x.x. | mf x.x.x.x.x.x.x.x. |",
    "mp R-------R------- | R-------R------- | R-------R------- | R-------R------- |"
    " mf R.R.R.R.R.R.R.R. | R.R.R.R.R.R.R.A. |",
    "drop drop drop drop build climb",
    "none none none none none none",
};

// The flute stops halfway through the last bar, leaving the D7 to the band as the way back to the
// intro's G. The bass A works inside the section too: in the first bar it is C#, between the roots
// C and D.
const Section kLastChorus = {
    "C:16 | D:16 | Bm:8 Em:8 | C:8 D:8 | C:16 | D:16 | Am7:8 D7:8 | G:8 D7:8 |",
    gm::kFlute,
    "f g5:4> e5:2 g5:2 c6:6 b5:2 | a5:4> f#5:2 a5:2 d6:6 c6:2 | b5:3 a5:1 b5:4 g5:3 f#5:1 e5:4 |"
    " e5:2 g5:2 c6:4 d6:4> a5:4 | g5:4> e5:2 g5:2 c6:6 d6:2 | e6:4> d6:2 c6:2 a5:6 f#5:2 |"
    " a5:3 g5:1 e5:4 f#5:3 e5:1 d5:4 | g5:8> r:8 |",
    "r:16 | r:16 | r:16 | r:16 | r:16 | r:16 | r:16 | r:16 |",
    "mf 1.2.3.2.1.2.3.2. | 1.2.3.2.1.2.3.2. | 1.2.3.2.1.2.3.2. | 1.2.3.2.1.2.3.2. |"
    " 1.2.3.2.1.2.3.2. | 1.2.3.2.1.2.3.2. | 1.2.3.2.1.2.3.2. | 1.2.3.2.3.2.1.2. |",
    "mf x.x.xx.x.x.xx.x. | x.x.xx.x.x.xx.x. | x.x.xx.x.x.xx.x. | x.x.xx.x.x.xx.x. |"
    " x.x.xx.x.x.xx.x. | x.x.xx.x.x.xx.x. | x.x.xx.x.x.xx.x. | x.x.xx.x..x...x. |",
    "f R.RRF.RRR.RRF.A. | R.RRF.RRR.RRF.A. | R.RRF.RRR.RRF.A. | R.RRF.RRR.RRF.A. |"
    " R.RRF.RRR.RRF.A. | R.RRF.RRR.RRF.A. | R.RRF.RRR.RRF.R. | R..RF..RR.R.F.A. |",
    "drive drive drive lift drive drive drive home",
    "crash none none none crash none none none",
};

} // namespace

void WritePilotTune(const std::filesystem::path& path) {
    const std::vector<const Section*> order = {&kIntro, &kVerse, &kBreakdown, &kLastChorus};
    // 24 is 2 + 8 + 6 + 8, the bars of the sections in `order`, and has to be kept in step with
    // them by hand.
    Song song("Pilot", 108, 24, 0.8);
    const std::vector<Chord> harmony = ParseChords(Join(order, &Section::chords));

    MidiTrack& lead = song.Part("Clarinet and flute", 0, gm::kClarinet, 102, 60, 50);
    song.Line(lead, 0, Join(order, &Section::lead), 0.9);
    // Start of the current section in ticks. In sixteenths it runs 0, 32, 160, 256, so the flute
    // takes over after 16 bars. The breakdown's last lead note sounds for only 0.9 of its length
    // and has ended by then.
    std::uint32_t at = 0;
    for (const Section* section : order) {
        lead.Program(at, 0, section->leadProgram);
        // A section's chords parsed on their own start from zero, so the end of the last one is
        // the section's length; this needs at least one chord in the text. The chord is copied
        // because the vector it comes from is gone after this statement.
        const Chord last = ParseChords(section->chords).back();
        at += last.start + last.length;
    }
    MidiTrack& marimba = song.Part("Marimba", 2, gm::kMarimba, 92, 90, 50);
    song.Line(marimba, 2, Join(order, &Section::marimbaRiff), 0.8);
    // Written over the riff on the same track and channel. Both texts run the full 24 bars, so the
    // pattern starts at the first bar again and rests through the intro.
    song.Comp(marimba, 2, harmony, Join(order, &Section::marimba), 55, 0.8);
    MidiTrack& guitar = song.Part("Nylon guitar", 3, gm::kNylonGuitar, 84, 36, 40);
    // At 0.6 a single off-beat step is clipped short, while the breakdown's chords, held for 16
    // steps, still ring for 9.6.
    song.Comp(guitar, 3, harmony, Join(order, &Section::guitar), 52, 0.6);
    MidiTrack& bass = song.Part("Bass", 4, gm::kFingerBass, 100, 64, 15);
    // Key 31 is G, the home note, as the lowest root. E would be 28 and is moved up to 40.
    song.Bass(bass, 4, harmony, Join(order, &Section::bass), 31, 0.8);

    MidiTrack& drums = song.Part("Drums", kDrumChannel, 0, 84, 64, 30);
    using namespace drum;
    // Where an open hat is struck on step 14, as in skip and lift, the closed hat stops after step
    // 12 to make room for it. The fills in pickup, turn and home likewise thin out the hat before
    // the snare takes over.
    const Grooves grooves = {
        {"pickup",
         {{kSideStick, "....x.......x..."},
          {kClosedHat, "x.x.x.x.x.x....."},
          {kKick, "x.......x......."},
          {kSnare, "............o.xo"}}},
        {"bounce",
         {{kKick, "x.....x.x......."},
          {kSnare, "....x.......x..."},
          {kClosedHat, "x.x.x.x.x.x.x.x."},
          {kShaker, "gogogogogogogogo"}}},
        {"skip",
         {{kKick, "x.....x.x.....x."},
          {kSnare, "....x.......x..g"},
          {kClosedHat, "x.x.x.x.x.x.x..."},
          {kOpenHat, "..............x."},
          {kShaker, "gogogogogogogogo"}}},
        {"turn",
         {{kKick, "x.....x.x......."},
          {kSnare, "....x.......xoxo"},
          {kClosedHat, "x.x.x.x.x.x....."},
          {kHighTom, "..........o....."}}},
        {"drive",
         {{kKick, "x...x...x...x..."},
          {kClap, "....x.......x..."},
          {kSnare, "....x.......x..."},
          {kClosedHat, "x.xxx.xxx.xxx.xx"},
          {kTambourine, "..x...x...x...x."}}},
        {"lift",
         {{kKick, "x...x...x...x.x."},
          {kClap, "....x.......x..."},
          {kSnare, "....x.......x.g."},
          {kClosedHat, "x.xxx.xxx.xxx..."},
          {kOpenHat, "..............x."}}},
        {"drop", {{kKick, "x.........x....."}, {kShaker, "o.o.o.o.o.o.o.o."}}},
        {"build", {{kKick, "x...x...x...x..."}, {kSnare, "o.o.o.o.o.o.o.o."}, {kShaker, "oooooooooooooooo"}}},
        {"climb", {{kKick, "x...x...x...x..."}, {kSnare, "xoxoxoxoxxxxXXXX"}, {kCrash, "..............X."}}},
        {"home",
         {{kKick, "x.....x.x......."},
          {kSnare, "....x...x.xox.xo"},
          {kClosedHat, "x.x.x.x........."},
          {kMidTom, "..........o....."}}},
        {"crash", {{kCrash, "X..............."}}},
        {"none", {}},
    };
    // The drums text carries no dynamics marks, so the rise from drop through build to climb comes
    // from the grooves alone: more hits, then harder ones.
    song.Drums(drums, grooves, Join(order, &Section::drums));
    // Crashes are laid over the grooves already written, so this chart needs one name a bar too,
    // with none where nothing is added.
    song.Drums(drums, grooves, Join(order, &Section::cymbals));
    song.Write(path);
}
