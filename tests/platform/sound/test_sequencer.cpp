/*
 * Checks the Sequencer by which calls it makes on a synthesiser and at which frame, and the
 * BasicSynth by the sound it renders. A sequencer test typically builds a small MIDI file in
 * memory, turns it into a Sequence, starts it and renders buffers into a RecordingSynth, whose log
 * is then compared with times worked out by hand. Ticks become time through the tempo, and time
 * becomes frames at the synthesiser's sample rate. Where it matters whether a note really stops,
 * BasicSynth takes the recorder's place and its sounding voices are counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/sound/basic_synth.h"
#include "platform/sound/sequencer.h"
#include "tests/platform/midi_builder.h"
#include "tests/sound_level.h"

namespace {

// Writes down every call with the frame it arrived at.
class RecordingSynth final : public platform::Synth {
  public:
    explicit RecordingSynth(int rate) : rate_(rate) {}

    void NoteOn(int channel, int key, int velocity) override { Note("on", channel, key, velocity); }
    void NoteOff(int channel, int key) override { Note("off", channel, key, 0); }
    void ControlChange(int channel, int controller, int value) override {
        Note("cc", channel, controller, value);
    }
    void ProgramChange(int channel, int program) override { Note("program", channel, program, 0); }
    void PitchBend(int channel, int value) override { Note("bend", channel, value, 0); }
    void AllNotesOff() override { Note("all-notes-off", 0, 0, 0); }
    void AllSoundsOff() override { Note("all-sounds-off", 0, 0, 0); }
    void Reset() override { Note("reset", 0, 0, 0); }
    // Time moves only here. A call logged between two renders carries the number of frames
    // rendered so far, so the stamps are exact only if the sequencer splits its buffer at each
    // event.
    void Render(float* stereo, int frames) override {
        std::fill(stereo, stereo + 2 * frames, 0.0f);
        frame_ += static_cast<std::uint64_t>(frames);
    }
    int SampleRate() const override { return rate_; }

    struct Call {
        std::uint64_t frame;
        std::string what;
        int a, b, c;
        // Compares the frame as well as the name and arguments, so comparing two logs checks
        // timing and order together.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

  private:
    void Note(const char* what, int a, int b, int c) { calls.push_back({frame_, what, a, b, c}); }
    int rate_;
    // Clearing calls does not rewind this count, which is why later phases of a test expect stamps
    // such as 441000 or 31000.
    std::uint64_t frame_ = 0;
};

std::shared_ptr<const platform::Sequence> SequenceOf(const test_midi::Bytes& file) {
    auto song = platform::ParseMidiFile(file);
    EXPECT_TRUE(song);
    return std::make_shared<const platform::Sequence>(platform::MakeSequence(*song));
}

// Renders in device-sized buffers, as the audio thread does.
void RenderFrames(platform::Sequencer& sequencer, platform::Synth& synth, int frames, int buffer = 512) {
    std::vector<float> out(2 * static_cast<std::size_t>(buffer));
    while (frames > 0) {
        // The last buffer may be shorter, so exactly the requested number of frames is rendered.
        const int n = std::min(frames, buffer);
        sequencer.Render(synth, out.data(), n);
        frames -= n;
    }
}

std::vector<RecordingSynth::Call> Only(const std::vector<RecordingSynth::Call>& calls,
                                       const std::string& what) {
    std::vector<RecordingSynth::Call> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [&](const auto& c) { return c.what == what; });
    return out;
}

// 100,000 notes at one instant: no buffer hands the synthesiser more than a
// bounded share, every note still arrives, in order, and what follows the
// crowd keeps its distance from it.
TEST(Sequencer, ADenseInstantIsSpreadOverBuffers) {
    constexpr int kNotes = 100000;
    test_midi::Track t;
    t.Tempo(0, 500000);
    for (int i = 0; i < kNotes; ++i) {
        // The keys run through 0 to 127 again and again, so a lost or swapped note breaks the
        // pattern checked below.
        t.Event(0, {0x90, static_cast<std::uint8_t>(i % 128), 100});
    }
    // 480 ticks are one quarter note, half a second at this tempo, or 24000 frames at 48 kHz.
    t.Event(480, {0x80, 60, 0}).End(0);
    RecordingSynth synth(48000);
    platform::Sequencer sequencer;
    sequencer.Start(SequenceOf(test_midi::File(0, 480, {t})), 0);

    std::vector<float> out(2 * 512);
    std::size_t busiest = 0;
    std::size_t seen = 0;
    int buffers = 0;
    // The note-off follows the whole crowd, so its arrival ends the loop. The limit of 2000
    // buffers makes the test fail, not hang, if it never comes.
    while (Only(synth.calls, "off").empty() && buffers < 2000) {
        sequencer.Render(synth, out.data(), 512);
        const std::size_t now = synth.calls.size();
        busiest = std::max(busiest, now - seen);
        seen = now;
        ++buffers;
    }
    // The one extra leaves room for a call that is not an event of the song, such as the reset
    // that opens it.
    EXPECT_LE(busiest, static_cast<std::size_t>(platform::Sequencer::kMaxEventsPerRender) + 1);
    const auto ons = Only(synth.calls, "on");
    ASSERT_EQ(ons.size(), static_cast<std::size_t>(kNotes));
    for (int i = 0; i < kNotes; ++i) {
        ASSERT_EQ(ons[static_cast<std::size_t>(i)].b, i % 128) << i;
    }
    const auto offs = Only(synth.calls, "off");
    ASSERT_EQ(offs.size(), 1u);
    // Measured from the last note that arrived, not from frame 0, because spreading the crowd over
    // buffers pushes everything after it back.
    EXPECT_EQ(offs[0].frame - ons.back().frame, 24000u) << "half a second after the last note came in";
}

TEST(Sequencer, EventsArriveAtTheirSampleTimesThroughTempoChanges) {
    test_midi::Track t;
    // A quarter at 120 beats a minute (0.5 s), then at 240 (0.25 s).
    t.Tempo(0, 500000).Event(0, {0x90, 60, 100}).Event(480, {0x80, 60, 0}).Tempo(0, 250000);
    // A pitch bend sends its low seven bits first, so the bytes 0x00 and 0x50 make 0x50 << 7, or
    // 10240.
    t.Event(0, {0xE0, 0x00, 0x50}).Event(480, {0xB0, 7, 90}).End(0);
    RecordingSynth synth(48000);
    platform::Sequencer sequencer;
    sequencer.Start(SequenceOf(test_midi::File(0, 480, {t})), 0);
    RenderFrames(sequencer, synth, 48000);
    const std::vector<RecordingSynth::Call> want = {
        {0, "reset", 0, 0, 0},    {0, "on", 0, 60, 100},
        {24000, "off", 0, 60, 0}, {24000, "bend", 0, 0x50 << 7, 0},
        {36000, "cc", 0, 7, 90},  {36000, "all-notes-off", 0, 0, 0}};
    EXPECT_EQ(synth.calls, want);
    EXPECT_FALSE(sequencer.Playing()) << "played once and ended";
}

// As other tools write songs: note-ons of velocity 0 end their notes, and
// channel pressure carries one data byte, running status included.
TEST(Sequencer, VelocityZeroEndsANoteAndChannelPressureTakesOneByte) {
    test_midi::Track t;
    // The lone 0x20 is a second channel pressure under running status. A parser that took two data
    // bytes here would swallow the start of the next event and misread all that follows.
    t.Tempo(0, 500000).Event(0, {0x90, 60, 100}).Event(0, {0xD0, 0x40}).Event(240, {0x20});
    // The pairs without a status byte reuse 0x90, so {64, 90} starts key 64 and {64, 0} ends it.
    // The first note ends at tick 480 (240 + 240), frame 24000, and the second at tick 960, frame
    // 48000.
    t.Event(240, {0x90, 60, 0}).Event(0, {64, 90}).Event(480, {64, 0}).End(0);
    RecordingSynth recorder(48000);
    platform::Sequencer sequencer;
    const auto sequence = SequenceOf(test_midi::File(0, 480, {t}));
    sequencer.Start(sequence, 0);
    RenderFrames(sequencer, recorder, 96000);
    const std::vector<RecordingSynth::Call> want = {
        {0, "on", 0, 60, 100}, {24000, "off", 0, 60, 0}, {24000, "on", 0, 64, 90}, {48000, "off", 0, 64, 0}};
    std::vector<RecordingSynth::Call> notes;
    for (const auto& c : recorder.calls) {
        if (c.what == "on" || c.what == "off") {
            notes.push_back(c);
        }
    }
    EXPECT_EQ(notes, want);

    // Heard through a synthesiser: once the first note has rung out, only the second sounds.
    platform::BasicSynth synth(48000);
    sequencer.Start(sequence, 0);
    // Stops 200 ms after the first note's end, which gives its release time to die away, and well
    // before the second note ends at frame 48000.
    RenderFrames(sequencer, synth, 24000 + 9600);
    EXPECT_EQ(synth.SoundingVoices(), 1) << "the first note is not left hanging";
}

TEST(Sequencer, LoopsSeamlesslyAsOftenAsAsked) {
    RecordingSynth synth(44100);
    platform::Sequencer sequencer;
    sequencer.Start(SequenceOf(test_midi::Melody(1)), 2); // three passes of half a second
    // A pass is 22050 frames, which 333 does not divide, so the passes end inside a buffer and not
    // on its edge.
    RenderFrames(sequencer, synth, 44100 * 2, 333);
    const auto ons = Only(synth.calls, "on");
    ASSERT_EQ(ons.size(), 3u);
    EXPECT_EQ(ons[0].frame, 0u);
    EXPECT_EQ(ons[1].frame, 22050u) << "the second pass starts on the frame the first ends";
    EXPECT_EQ(ons[2].frame, 44100u);
    // Three passes of 22050 frames end at 66150. The notes are released there, not at the end of
    // the two seconds rendered.
    EXPECT_EQ(Only(synth.calls, "all-notes-off").at(0).frame, 66150u);
    EXPECT_FALSE(sequencer.Playing());
}

TEST(Sequencer, RepeatsForeverAndStopCutsAtTheNextBuffer) {
    RecordingSynth synth(44100);
    platform::Sequencer sequencer;
    sequencer.Start(SequenceOf(test_midi::Melody(1)), platform::kRepeatForever);
    RenderFrames(sequencer, synth, 44100 * 10);
    EXPECT_TRUE(sequencer.Playing());
    // Ten seconds hold twenty passes of one note each. The twenty-first would start on frame
    // 441000, which has not been rendered yet.
    EXPECT_EQ(Only(synth.calls, "on").size(), 20u);
    sequencer.Stop();
    synth.calls.clear();
    RenderFrames(sequencer, synth, 44100);
    const std::vector<RecordingSynth::Call> want = {{441000, "all-sounds-off", 0, 0, 0}};
    EXPECT_EQ(synth.calls, want) << "cut before anything of the next buffer is rendered, then nothing";
}

// A skip leaves the song where rendering the same frames would: the notes
// after it come at the same frames, the skipped ones never start, the
// program set on the way stays.
TEST(Sequencer, SkippingAStretchLeavesTheSongWhereRenderingItWould) {
    const auto song = SequenceOf(test_midi::Melody(4, 60, 33));
    // The skips end inside the first note, inside a later one, on a multiple of the half-second
    // note length, and after many passes. The longest is an hour, 158,760,000 frames, which still
    // fits the int that RenderFrames takes.
    for (const std::uint64_t skip : {1000ull, 30000ull, 88200ull, 200000ull, 44100ull * 3600}) {
        SCOPED_TRACE(skip);
        RecordingSynth rendered(44100);
        platform::Sequencer straight;
        straight.Start(song, platform::kRepeatForever);
        RenderFrames(straight, rendered, static_cast<int>(skip) + 88200);
        std::vector<RecordingSynth::Call> want;
        for (auto c : Only(rendered.calls, "on")) {
            // A note exactly on the skip's end still has to sound, so it is kept and becomes frame
            // 0. Stamps are shifted because skipping is expected to render nothing and so leave
            // the recorder's count at 0.
            if (c.frame >= skip) {
                c.frame -= skip;
                want.push_back(c);
            }
        }

        RecordingSynth skipped(44100);
        platform::Sequencer sequencer;
        sequencer.Start(song, platform::kRepeatForever);
        sequencer.Skip(skipped, skip);
        EXPECT_TRUE(Only(skipped.calls, "on").empty()) << "skipped notes never start";
        ASSERT_FALSE(Only(skipped.calls, "program").empty());
        EXPECT_EQ(Only(skipped.calls, "program").back().b, 33);
        // Drops what the skip itself sent, so that only notes from the rendering after it are
        // compared.
        skipped.calls.clear();
        RenderFrames(sequencer, skipped, 88200);
        EXPECT_EQ(Only(skipped.calls, "on"), want);
        EXPECT_TRUE(sequencer.Playing());
    }
}

TEST(Sequencer, ANoteSoundingWhenASkipBeginsDoesNotHangAfterIt) {
    platform::BasicSynth synth(44100);
    platform::Sequencer sequencer;
    sequencer.Start(SequenceOf(test_midi::Melody(4)), platform::kRepeatForever);
    RenderFrames(sequencer, synth, 1000);
    ASSERT_EQ(synth.SoundingVoices(), 1);
    // The song lands on frame 31000. The second note, due at 22050, lies inside the skipped
    // stretch and must not start either, so no voice is left.
    sequencer.Skip(synth, 30000); // past its end, whose note-off is skipped
    EXPECT_EQ(synth.SoundingVoices(), 0);
}

TEST(Sequencer, ASkipPastTheLastRepeatEndsTheSong) {
    const auto song = SequenceOf(test_midi::Melody(1)); // half a second a pass
    RecordingSynth synth(44100);
    platform::Sequencer sequencer;
    sequencer.Start(song, 2);
    // Frame 60000 lies between 44100, where the third pass starts, and its end at 66150, so 6150
    // frames remain.
    sequencer.Skip(synth, 60000);
    EXPECT_TRUE(sequencer.Playing()) << "in the third pass";
    synth.calls.clear();
    RenderFrames(sequencer, synth, 10000);
    EXPECT_EQ(Only(synth.calls, "all-notes-off").at(0).frame, 66150u - 60000u);
    EXPECT_FALSE(sequencer.Playing());

    sequencer.Start(song, 2);
    // A day is 3,810,240,000 frames, more than an int holds, so the multiplication is done in 64
    // bits.
    sequencer.Skip(synth, 44100ull * 86400);
    EXPECT_FALSE(sequencer.Playing());
}

TEST(Sequencer, StartAfterStopBeginsAgainFromTheTop) {
    RecordingSynth synth(44100);
    platform::Sequencer sequencer;
    auto song = SequenceOf(test_midi::Melody(4));
    sequencer.Start(song, platform::kRepeatForever);
    RenderFrames(sequencer, synth, 30000);
    sequencer.Stop();
    RenderFrames(sequencer, synth, 1000);
    synth.calls.clear();
    // 30000 frames of play and 1000 after the stop put this start at frame 31000. The song was
    // stopped in its second note, so key 60 at once shows that it did not resume there.
    sequencer.Start(song, platform::kRepeatForever);
    RenderFrames(sequencer, synth, 512);
    // Guards the three indexed reads below, which would run past the end of a shorter log.
    ASSERT_GE(synth.calls.size(), 3u);
    EXPECT_EQ(synth.calls[0].what, "reset");
    EXPECT_EQ(synth.calls[1].what, "program");
    EXPECT_EQ(synth.calls[2], (RecordingSynth::Call{31000, "on", 0, 60, 100}))
        << "the first note again, at once";
}

TEST(Sequencer, SongsOfNoLengthNeverHang) {
    RecordingSynth synth(44100);
    platform::Sequencer sequencer;
    sequencer.Start(std::make_shared<const platform::Sequence>(), platform::kRepeatForever);
    // Nothing is asserted for the empty song, as returning at all is the test: a pass that takes
    // no time could be repeated for ever within one buffer.
    RenderFrames(sequencer, synth, 44100 * 5);
    // A single event at the very end of a song a few microseconds long.
    platform::Sequence tiny;
    tiny.events.push_back({1, 0x90, 60, 100});
    tiny.lengthMicros = 1;
    sequencer.Start(std::make_shared<const platform::Sequence>(tiny), platform::kRepeatForever);
    RenderFrames(sequencer, synth, 44100);
    // One microsecond is less than a frame, so passes of their true length would give about a
    // million notes in this second. The bound holds them to roughly a thousand.
    EXPECT_LT(Only(synth.calls, "on").size(), 1100u) << "about one pass a millisecond at most";
    EXPECT_TRUE(sequencer.Playing());
}

TEST(Sequencer, TempoFactorScalesTheSong) {
    RecordingSynth synth(44100);
    platform::Sequencer sequencer;
    sequencer.Start(SequenceOf(test_midi::Melody(2)), 0, 2.0);
    RenderFrames(sequencer, synth, 44100);
    const auto ons = Only(synth.calls, "on");
    ASSERT_EQ(ons.size(), 2u);
    // Notes half a second apart are 22050 frames apart at normal tempo, and a factor of 2 halves
    // that.
    EXPECT_EQ(ons[1].frame, 11025u);
}

TEST(BasicSynth, SoundsNotesReleasesThemAndCutsAtOnce) {
    platform::BasicSynth synth(44100);
    std::vector<float> out(2 * 4410);
    synth.NoteOn(0, 69, 100);
    synth.Render(out.data(), 4410);
    EXPECT_GT(test_support::RmsOfSamples(out, 0, out.size()), 0.01);
    synth.NoteOff(0, 69);
    synth.Render(out.data(), 4410);
    // The first 200 values are 100 stereo frames, a little over 2 ms after the note-off.
    EXPECT_GT(test_support::RmsOfSamples(out, 0, 200), 0.005) << "the release rings on";
    synth.Render(out.data(), 4410);
    // Each buffer is 100 ms, so the one checked covers 200 to 300 ms after the note-off.
    synth.Render(out.data(), 4410);
    EXPECT_EQ(test_support::RmsOfSamples(out, 0, out.size()), 0.0) << "and is over within 120 ms";
    EXPECT_EQ(synth.SoundingVoices(), 0);

    // Channel 9, counted from 0, is the percussion channel in General MIDI, so the cut is tried on
    // both a drum and a melodic note. Neither gets a note-off first.
    synth.NoteOn(9, 38, 120);
    synth.NoteOn(0, 60, 100);
    synth.AllSoundsOff();
    synth.Render(out.data(), 4410);
    EXPECT_EQ(test_support::RmsOfSamples(out, 0, out.size()), 0.0);
}

TEST(BasicSynth, ControllersShapeTheSound) {
    platform::BasicSynth synth(44100);
    std::vector<float> out(2 * 2000);
    synth.ControlChange(0, 10, 0); // hard left
    synth.NoteOn(0, 60, 100);
    synth.Render(out.data(), 2000);
    double left = 0.0;
    double right = 0.0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        left += std::fabs(out[i]);
        right += std::fabs(out[i + 1]);
    }
    EXPECT_GT(left, 1.0);
    // A thousandth of the left side is allowed, so the test does not depend on the pan reaching an
    // exact zero on the right.
    EXPECT_LT(right, left * 1e-3);
    // The note is still held, so this shows that the volume controller acts on notes already
    // sounding, not just on later ones.
    synth.ControlChange(0, 7, 0);
    synth.Render(out.data(), 2000);
    EXPECT_EQ(test_support::RmsOfSamples(out, 0, out.size()), 0.0) << "channel volume 0";
    // The note never got a note-off, so a voice count of 0 shows that the reset itself drops held
    // notes.
    synth.Reset();
    EXPECT_EQ(synth.SoundingVoices(), 0);
}

} // namespace
