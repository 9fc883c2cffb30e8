/*
 * Drives a Sequencer and a RecordedSynth together, a few frames at a time, and reads back from the
 * output which frame of a recording each rendered frame came from. A RecordingLibrary, filled
 * before or during play, ties a recording to a song through SongKey, so the song given to Start
 * decides what is heard. At kRate songs, recordings and output can all be counted in the same
 * small whole numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/sound/sequencer.h"
#include "platform/sound/recorded_music.h"

namespace {

using platform::web::RecordedSynth;
using platform::web::RecordingLibrary;
using platform::web::SongKey;
using platform::web::SongRecording;

constexpr int kRate = 1000; // one frame a millisecond

// A song of `frames` frames at kRate with one note.
std::shared_ptr<const platform::Sequence> Song(std::uint64_t frames, std::uint8_t key = 60) {
    auto song = std::make_shared<platform::Sequence>();
    // The note ends halfway through the song. Song(4) has events at 0 and 2000 microseconds and a
    // length of 4000, which is four frames.
    song->events = {{0, 0x90, key, 100}, {frames * 500, 0x80, key, 0}};
    song->lengthMicros = frames * 1000;
    return song;
}

// Frame i of the recording sounds i + 1 on the left and -(i + 1) on the right.
SongRecording Numbered(std::uint64_t head, std::uint64_t loop) {
    SongRecording r;
    r.headFrames = head;
    r.loopFrames = loop;
    for (std::uint64_t i = 0; i < head + loop; ++i) {
        // Samples are interleaved, left then right. Counting from 1 keeps 0 free to mean silence
        // in Heard.
        r.samples.push_back(static_cast<std::int16_t>(i + 1));
        r.samples.push_back(static_cast<std::int16_t>(-static_cast<int>(i + 1)));
    }
    return r;
}

// Which recording frame each rendered frame came from (0: silence).
std::vector<int> Heard(const std::vector<float>& stereo) {
    std::vector<int> frames;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        // Scaling by 32768 undoes the conversion to float, and the half is added away from zero
        // because the cast truncates. Only the left channel is read.
        frames.push_back(static_cast<int>(stereo[i] * 32768.0f + (stereo[i] >= 0 ? 0.5f : -0.5f)));
    }
    return frames;
}

std::vector<float> Render(platform::Sequencer& sequencer, RecordedSynth& synth, int frames) {
    // The filler 7.0 lies far outside the sound range, so a frame the sequencer failed to write
    // would read as 229376 and not pass for silence.
    std::vector<float> out(2 * static_cast<std::size_t>(frames), 7.0f);
    sequencer.Render(synth, out.data(), frames);
    return out;
}

TEST(RecordedMusic, FirstPassPlaysTheHeadThenTheLoopAndLoopsWithoutEnd) {
    RecordingLibrary library;
    const auto song = Song(4);
    ASSERT_TRUE(library.Add(SongKey(*song), Numbered(2, 4)));
    RecordedSynth synth(library, kRate);
    platform::Sequencer sequencer;
    sequencer.Start(song, platform::kRepeatForever);
    // Recording frames 1-2 are the head, 3-6 the loop (pass frames 0-3).
    const auto out = Render(sequencer, synth, 12);
    // The head takes the place of pass frames 0 and 1 in the first pass, so the loop is entered at
    // pass frame 2, which is recording frame 5. Later passes play 3 to 6 in full.
    EXPECT_EQ(Heard(out), (std::vector<int>{1, 2, 5, 6, 3, 4, 5, 6, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(out[1], -out[0]); // the right channel is its own
}

TEST(RecordedMusic, StopIsSilentAtOnceAndANewStartBeginsAgain) {
    RecordingLibrary library;
    const auto song = Song(4);
    library.Add(SongKey(*song), Numbered(0, 4));
    RecordedSynth synth(library, kRate);
    platform::Sequencer sequencer;
    sequencer.Start(song, platform::kRepeatForever);
    // Stops one frame short of the pass end, so a song that resumed would sound frame 4 next and
    // not frame 1.
    Render(sequencer, synth, 3);
    sequencer.Stop();
    EXPECT_EQ(Heard(Render(sequencer, synth, 3)), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(synth.Sounding());
    sequencer.Start(song, platform::kRepeatForever);
    EXPECT_EQ(Heard(Render(sequencer, synth, 3)), (std::vector<int>{1, 2, 3}));
}

TEST(RecordedMusic, ARecordingThatArrivesLateJoinsTheSongWhereItIs) {
    RecordingLibrary library;
    const auto song = Song(8);
    RecordedSynth synth(library, kRate);
    platform::Sequencer sequencer;
    sequencer.Start(song, platform::kRepeatForever);
    EXPECT_EQ(Heard(Render(sequencer, synth, 3)), (std::vector<int>{0, 0, 0}));
    // Three silent frames have gone by, so the song stands at pass frame 3, which Numbered marks
    // as 4.
    library.Add(SongKey(*song), Numbered(0, 8));
    EXPECT_EQ(Heard(Render(sequencer, synth, 3)), (std::vector<int>{4, 5, 6}));
}

TEST(RecordedMusic, OnlyTheSongsOwnRecordingPlaysAndOnlyAtItsOwnTempo) {
    RecordingLibrary library;
    library.Add(SongKey(*Song(4, 60)), Numbered(0, 4));
    RecordedSynth synth(library, kRate);
    platform::Sequencer sequencer;
    sequencer.Start(Song(4, 62), platform::kRepeatForever);
    EXPECT_EQ(Heard(Render(sequencer, synth, 2)), (std::vector<int>{0, 0}));
    sequencer.Start(Song(4, 60), platform::kRepeatForever, 2.0);
    EXPECT_EQ(Heard(Render(sequencer, synth, 2)), (std::vector<int>{0, 0}));
    sequencer.Start(Song(4, 60), platform::kRepeatForever);
    EXPECT_EQ(Heard(Render(sequencer, synth, 2)), (std::vector<int>{1, 2}));
}

TEST(RecordedMusic, ASongsNaturalEndFadesOutShortly) {
    RecordingLibrary library;
    const auto song = Song(1000);
    SongRecording level;
    level.loopFrames = 1000;
    // A constant level over 1000 stereo frames means that any drop heard in the tail comes from
    // the fade.
    level.samples.assign(2000, 10000);
    library.Add(SongKey(*song), level);
    RecordedSynth synth(library, kRate);
    platform::Sequencer sequencer;
    sequencer.Start(song, 0); // one pass only
    Render(sequencer, synth, 1000);
    const auto tail = Heard(Render(sequencer, synth, 200));
    EXPECT_GT(tail[0], 9000);
    // Half the level after 50 ms and silence by 150 ms fit a fade of roughly a tenth of a second.
    EXPECT_NEAR(tail[50], 5000, 200);
    EXPECT_EQ(tail[150], 0);
    EXPECT_FALSE(synth.Sounding());
}

TEST(RecordedMusic, SongKeysTellSongsApart) {
    EXPECT_EQ(SongKey(*Song(4, 60)), SongKey(*Song(4, 60)));
    EXPECT_NE(SongKey(*Song(4, 60)), SongKey(*Song(4, 61)));
    EXPECT_NE(SongKey(*Song(4, 60)), SongKey(*Song(5, 60)));
}

TEST(RecordedMusic, ARecordingThatIsNotWholeIsRefused) {
    RecordingLibrary library;
    SongRecording shortOfSamples = Numbered(1, 4);
    // Five frames need ten samples and this leaves nine. The next recording has all its samples,
    // but its head is longer than its loop.
    shortOfSamples.samples.pop_back();
    SongRecording headPastTheLoop = Numbered(5, 4);
    EXPECT_FALSE(library.Add(1, shortOfSamples));
    EXPECT_FALSE(library.Add(2, headPastTheLoop));
    EXPECT_FALSE(library.Add(3, Numbered(0, 0)));
    EXPECT_EQ(library.Size(), 0u);
}

} // namespace
