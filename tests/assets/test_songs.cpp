/*
 * Checks the five songs in two forms, as MIDI events and as decoded recordings. The parameterised
 * tests load one song each and measure its length, parts, drum patterns, tune and loop point from
 * the event list, some of them through Notes, which reduces that list to note starts. The
 * recording tests go through Recording, which returns the samples with the head and loop lengths
 * needed to find a moment of the first pass. A bar is taken as four quarters throughout, and
 * channels count from 0, so the drums are on channel 9 and failure messages add one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/sound/limiter.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/song_recordings.h"
#include "platform/sound/vorbis_decoder.h"
#include "tests/assets/asset_files.h"

namespace {

const char* const kSongs[] = {"MUSIC/test.mid", "MUSIC/Pilot.mid", "MUSIC/skymusic.mid", "MUSIC/guitar.mid",
                              "MUSIC/skymusic2.mid"};

// Adds up the stretches between tempo changes, each at its own tempo. With 480 ticks per quarter,
// 500000 microseconds from tick 0 and 250000 from tick 960, tick 1440 lies at 1.0 + 0.25 = 1.25 s.
double Seconds(const platform::MidiSong& song, std::uint32_t tick) {
    double seconds = 0;
    for (std::size_t i = 0; i < song.tempos.size(); ++i) {
        const std::uint32_t from = song.tempos[i].tick;
        if (from >= tick)
            break;
        // The last tempo runs on to the asked tick, and an earlier one is cut there if the next
        // change comes later.
        const std::uint32_t to = i + 1 < song.tempos.size() ? std::min(song.tempos[i + 1].tick, tick) : tick;
        seconds += double(to - from) * song.tempos[i].microsPerQuarter / 1e6 / song.ticksPerQuarter;
    }
    return seconds;
}

class Song : public testing::TestWithParam<const char*> {};

// The title song is heard as long as the player stays on the menu; a play
// song as long as an attempt, a level's 52.4 s and its 3 s caption, so that
// its strongest part is heard before the plane lands.
TEST_P(Song, IsALoopOfWholeBarsAsLongAsItIsHeard) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value()) << GetParam();
    // A format 2 file holds independent sequences, not one piece that can loop as a whole.
    EXPECT_TRUE(song->format == 0 || song->format == 1);
    const double seconds = Seconds(*song, song->lengthTicks);
    std::printf("%-20s %6.1f s  %u bars\n", GetParam(), seconds,
                song->lengthTicks / (4 * song->ticksPerQuarter));
    // The string_view makes this a comparison of characters; two plain pointers would compare
    // addresses.
    const bool title = std::string_view(GetParam()) == kSongs[0];
    EXPECT_GE(seconds, title ? 60.0 : 50.0);
    EXPECT_LE(seconds, title ? 90.0 : 56.0);
    // With 480 ticks per quarter a bar is 1920 ticks, so 24 bars must end at exactly 46080. A
    // remainder would make the beat stumble at each repeat.
    EXPECT_EQ(song->lengthTicks % (4 * song->ticksPerQuarter), 0u) << "ends off the bar line";
}

TEST_P(Song, HasMelodyHarmonyBassAndDrumsOnTheTenthChannel) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value());
    std::set<int> programmed, playing;
    std::map<int, int> lowestKey;
    for (const auto& e : song->events) {
        const int channel = e.status & 0x0f;
        if ((e.status & 0xf0) == 0xc0)
            programmed.insert(channel);
        // In MIDI a note-on with velocity 0 is a note-off, so it must not count as playing.
        if ((e.status & 0xf0) == 0x90 && e.data2 > 0) {
            playing.insert(channel);
            // Starts a new channel at the highest MIDI key so that its first note always sets the
            // minimum; a channel already present keeps its value.
            lowestKey.try_emplace(channel, 127);
            lowestKey[channel] = std::min<int>(lowestKey[channel], e.data1);
        }
    }
    EXPECT_TRUE(playing.count(9)) << "no drums on channel 10";
    int tuned = 0;
    for (int channel : playing)
        if (channel != 9) {
            ++tuned;
            EXPECT_TRUE(programmed.count(channel)) << "channel " << channel + 1 << " plays without a program";
        }
    EXPECT_GE(tuned, 3);
    int bassParts = 0;
    // Adds one for each tuned channel whose lowest note is under key 48, an octave below middle C.
    // Drums are left out because their keys select instruments, not pitches.
    for (const auto& [channel, key] : lowestKey)
        bassParts += channel != 9 && key < 48;
    EXPECT_GE(bassParts, 1) << "no part reaches the bass register";
}

TEST_P(Song, LeavesNoNoteSoundingAtTheLoopPoint) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value());
    // Holds a count and not a flag, so a key struck twice before its release needs two note-offs
    // to come back to zero.
    std::map<int, int> sounding; // channel * 128 + key
    for (const auto& e : song->events) {
        ASSERT_LE(e.tick, song->lengthTicks);
        const int kind = e.status & 0xf0;
        // Channel 2 with key 60 becomes 2 * 128 + 60 = 316; the message at the end divides by 128
        // to get both back. Keys stay below 128, so no two pairs collide.
        const int id = (e.status & 0x0f) * 128 + e.data1;
        if (kind == 0x90 && e.data2 > 0)
            ++sounding[id];
        else if (kind == 0x80 || kind == 0x90) {
            // Note-ons with velocity 0 arrive here too and release the key like a real note-off.
            EXPECT_GT(sounding[id], 0) << "note off without a note on";
            --sounding[id];
        }
    }
    for (const auto& [id, count] : sounding)
        EXPECT_EQ(count, 0) << "channel " << id / 128 + 1 << " key " << id % 128 << " still sounding";
}

// A song's notes, read back from its file.
struct Note {
    std::uint32_t tick;
    int channel;
    int key;
    int velocity;
};

std::vector<Note> Notes(const platform::MidiSong& song) {
    std::vector<Note> notes;
    for (const auto& e : song.events) {
        if ((e.status & 0xf0) == 0x90 && e.data2 > 0) {
            notes.push_back({e.tick, e.status & 0x0f, e.data1, e.data2});
        }
    }
    return notes;
}

// Takes its own copy to sort. For an even count it returns the upper of the two middle values, so
// 60, 62, 64, 65 gives 64; an empty list gives 0.
int Median(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

TEST_P(Song, HasSixOrMoreDrumBarsAndFillsThatEndItsSections) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value());
    const std::uint32_t bar = 4 * song->ticksPerQuarter;
    const std::uint32_t bars = song->lengthTicks / bar;
    // One set per bar, holding position within the bar, key and velocity. Two bars are equal only
    // if all three agree for every hit, whatever the order of simultaneous events in the file, so
    // a changed accent alone makes a different bar.
    std::vector<std::set<std::tuple<std::uint32_t, int, int>>> drumBars(bars);
    std::vector<int> lateHits(bars, 0); // snare and toms in the bar's last beat
    for (const Note& n : Notes(*song)) {
        if (n.channel != 9) {
            continue;
        }
        drumBars[n.tick / bar].insert({n.tick % bar, n.key, n.velocity});
        // In the General MIDI drum map 38 and 40 are snares. From 41 to 50 the hi-hats (42, 44,
        // 46) and the crash cymbal (49) are taken out, which leaves the toms.
        const bool snareOrTom =
            n.key == 38 || n.key == 40 ||
            (n.key >= 41 && n.key <= 50 && n.key != 42 && n.key != 44 && n.key != 46 && n.key != 49);
        // In a bar of 1920 ticks the last beat starts at tick 1440.
        lateHits[n.tick / bar] += snareOrTom && n.tick % bar >= bar * 3 / 4 ? 1 : 0;
    }
    const std::set<std::set<std::tuple<std::uint32_t, int, int>>> distinct(drumBars.begin(), drumBars.end());
    int fills = 0;
    for (int hits : lateHits) {
        // Three hits make a fill, so a plain backbeat on the fourth beat, with one snare hit, is
        // not taken for one.
        fills += hits >= 3 ? 1 : 0;
    }
    std::printf("%-20s %zu different drum bars, %d fills\n", GetParam(), distinct.size(), fills);
    EXPECT_GE(distinct.size(), 6u);
    EXPECT_GE(fills, 3) << "sections end without a fill";
}

// The tune (channel 1) lies above every accompanying part, and is played with
// dynamics: accents within phrases and sections of different loudness.
TEST_P(Song, TheTuneSitsAboveTheBandAndIsPlayedWithDynamics) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value());
    std::map<int, std::vector<int>> keys;
    std::vector<int> tuneVelocities;
    for (const Note& n : Notes(*song)) {
        if (n.channel != 9) {
            keys[n.channel].push_back(n.key);
        }
        if (n.channel == 0) {
            tuneVelocities.push_back(n.velocity);
        }
    }
    // The keys and the velocities of the tune come from the same notes, so this also ensures that
    // the minimum and maximum below point at real elements.
    ASSERT_TRUE(keys.count(0));
    const int tune = Median(keys[0]);
    for (const auto& [channel, k] : keys) {
        if (channel != 0) {
            // Medians keep a single high or low note from deciding the result. A tune centred on
            // key 76 needs every other tuned part centred on 71 or lower.
            EXPECT_GE(tune, Median(k) + 5) << "channel " << channel + 1 << " crowds the tune";
        }
    }
    const auto [low, high] = std::minmax_element(tuneVelocities.begin(), tuneVelocities.end());
    EXPECT_GE(*high - *low, 30) << "the tune is played at one loudness";
    EXPECT_GE(std::set<int>(tuneVelocities.begin(), tuneVelocities.end()).size(), 8u);
}

// The end leads back into the start: the last two bars carry about as much as
// the first two, so the loop neither drops away nor bursts in.
TEST_P(Song, ItsLoopPointKeepsTheLevel) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value());
    const std::uint32_t bar = 4 * song->ticksPerQuarter;
    // Summed velocities stand in for loudness, so both more notes and harder ones raise the
    // figure.
    double first = 0, last = 0;
    for (const Note& n : Notes(*song)) {
        if (n.tick < 2 * bar) {
            first += n.velocity;
        }
        if (n.tick >= song->lengthTicks - 2 * bar) {
            last += n.velocity;
        }
    }
    // Keeps the ratios below from dividing by zero.
    ASSERT_GT(first, 0.0);
    EXPECT_GT(last / first, 0.6);
    // The reciprocal makes the limits symmetric: neither end may carry less than 0.6 of the other,
    // so sums of 1000 and 700 pass in either order.
    EXPECT_LT(last / first, 1.0 / 0.6);
}

// Test names must be unique and cannot hold the slashes and dots of a path, so the bare file stem
// is used.
INSTANTIATE_TEST_SUITE_P(Assets, Song, testing::ValuesIn(kSongs), [](const auto& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    return name;
});

// Five different pieces: no two share the tune's opening shape (at any
// transposition), its rhythm or its tempo, and the play songs (1 to 4) rise in tempo.
TEST(Songs, AreFiveDifferentPiecesAndThePlaySongsRiseInTempo) {
    std::vector<std::vector<int>> shapes, rhythms;
    std::vector<double> tempos;
    for (const char* path : kSongs) {
        const auto song = platform::LoadMidiFile(path);
        ASSERT_TRUE(song.has_value()) << path;
        std::vector<int> shape, rhythm;
        int previous = -1;
        for (const Note& n : Notes(*song)) {
            // The first note adds a rhythm entry but no interval, so 24 intervals mean the first
            // 25 notes of the tune.
            if (n.channel != 0 || shape.size() >= 24) {
                continue;
            }
            if (previous >= 0) {
                // Steps between notes do not change with transposition: keys 60, 64, 62 and 65,
                // 69, 67 both give 4, -2.
                shape.push_back(n.key - previous);
            }
            // Positions repeat every two bars, so the same pattern compares equal wherever it
            // starts on a two-bar boundary.
            rhythm.push_back(static_cast<int>(n.tick % (8 * song->ticksPerQuarter)));
            previous = n.key;
        }
        shapes.push_back(shape);
        rhythms.push_back(rhythm);
        // Only the opening tempo counts; 500000 microseconds per quarter gives 120 beats per
        // minute.
        tempos.push_back(60e6 / song->tempos.front().microsPerQuarter);
    }
    for (std::size_t a = 0; a < shapes.size(); ++a) {
        for (std::size_t b = a + 1; b < shapes.size(); ++b) {
            EXPECT_NE(shapes[a], shapes[b]) << kSongs[a] << " and " << kSongs[b] << " share their tune";
            EXPECT_NE(rhythms[a], rhythms[b]) << kSongs[a] << " and " << kSongs[b] << " share their rhythm";
            EXPECT_NE(tempos[a], tempos[b]);
        }
    }
    // Starts at 2 because the first comparison is between play songs 1 and 2; the title song at 0
    // has no place in the order.
    for (std::size_t i = 2; i < tempos.size(); ++i) {
        EXPECT_GT(tempos[i], tempos[i - 1]) << kSongs[i];
    }
}

// A song's recording as the player hears it, interleaved stereo: the first
// pass (its head, then the loop from there).
struct Heard {
    std::vector<std::int16_t> pcm;
    std::uint64_t head = 0;
    std::uint64_t loop = 0;
};

// Decodes the whole recording that lies beside the MIDI file under the same stem. On failure it
// reports the file and returns no samples, so callers assert that there are some before measuring.
Heard Recording(const char* midiPath) {
    const auto file = std::filesystem::path(midiPath).replace_extension(".ogg");
    const auto bytes = ReadBytes(file);
    const auto decoder = platform::VorbisDecoder::Open(
        std::make_shared<std::vector<unsigned char>>(bytes.begin(), bytes.end()));
    Heard heard;
    if (decoder == nullptr) {
        ADD_FAILURE() << file << " is no recording";
        return heard;
    }
    // A missing comment reads as 0, which then shows up as a length mismatch below.
    heard.head = std::stoull(decoder->Comment(platform::kHeadComment).value_or("0"));
    heard.loop = std::stoull(decoder->Comment(platform::kLoopComment).value_or("0"));
    // Makes room for every frame, two samples each, then shrinks to what was really read, so that
    // a short decode fails the length check.
    heard.pcm.resize(2 * decoder->Frames());
    heard.pcm.resize(
        2 * static_cast<std::size_t>(decoder->Read(heard.pcm.data(), static_cast<int>(decoder->Frames()))));
    EXPECT_EQ(heard.pcm.size(), 2 * (heard.head + heard.loop)) << file;
    return heard;
}

// Level relative to 16-bit full scale: a constant 16384 is half of it and gives about -6 dB. Pure
// silence gives minus infinity, which fails the loudness comparison.
double Decibels(double sumOfSquares, std::size_t samples) {
    return 10.0 * std::log10(sumOfSquares / static_cast<double>(samples) / (32768.0 * 32768.0));
}

// As the player hears them, from their recordings through the soundfont, the
// five songs are equally loud: one pass of each loop within 1 dB of the others.
// At the game's +5 dB master volume their peaks stay under the limiter's knee,
// so the music alone never makes it work.
TEST(Songs, SoundEquallyLoudAsRecordedAndPeakUnderTheLimiter) {
    // Raising the samples by 5 dB is the same as lowering the knee by 5 dB, so the recorded peak
    // can be compared directly.
    const double kneeBeforeMasterVolume = 20.0 * std::log10(platform::Limiter::kKnee) - 5.0;
    // Start values beyond the expected range at both ends: 16-bit RMS cannot exceed 0 dB.
    double quietest = 0.0, loudest = -200.0;
    for (const char* path : kSongs) {
        const Heard heard = Recording(path);
        ASSERT_FALSE(heard.pcm.empty()) << path;
        double sum = 0.0;
        int peak = 0;
        for (std::size_t i = 0; i < heard.pcm.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(heard.pcm[i])));
            // The peak covers the whole recording, but loudness covers the loop alone, since
            // counting the head as well would weigh the opening twice.
            if (i >= 2 * heard.head) {
                sum += static_cast<double>(heard.pcm[i]) * heard.pcm[i];
            }
        }
        const double decibels = Decibels(sum, heard.pcm.size() - 2 * heard.head);
        const double peakDecibels = 20.0 * std::log10(peak / 32768.0);
        std::printf("%-20s %6.2f dB RMS, peak %5.1f dBFS\n", path, decibels, peakDecibels);
        EXPECT_LT(peakDecibels, kneeBeforeMasterVolume) << path;
        quietest = std::min(quietest, decibels);
        loudest = std::max(loudest, decibels);
    }
    EXPECT_LE(loudest - quietest, 1.0);
}

// A play song's strongest stretch (its loudest five seconds) comes in its
// second half, and is over before a level's plane lands (52.4 s after its
// 3 s caption, where the song starts).
TEST(Songs, APlaySongPeaksInItsSecondHalfBeforeThePlaneLands) {
    constexpr std::uint64_t kRate = 44100, kWindow = 5 * kRate;
    for (const char* path : {kSongs[1], kSongs[2], kSongs[3], kSongs[4]}) {
        const Heard heard = Recording(path);
        ASSERT_FALSE(heard.pcm.empty()) << path;
        double best = -1.0;
        std::uint64_t bestAt = 0;
        // Slides the five-second window in half-second steps and stops while it still fits within
        // one pass.
        for (std::uint64_t at = 0; at + kWindow <= heard.loop; at += kRate / 2) {
            double sum = 0.0;
            for (std::uint64_t f = at; f < at + kWindow; ++f) {
                // On the first pass the head takes the place of the loop's first frames. With a
                // head of 100 frames, frame 99 is read at 99, but frame 100 at 200, which is loop
                // frame 100. The factor 2 turns a frame into its left sample.
                const std::uint64_t from = 2 * (f < heard.head ? f : heard.head + f);
                sum += static_cast<double>(heard.pcm[from]) * heard.pcm[from] +
                       static_cast<double>(heard.pcm[from + 1]) * heard.pcm[from + 1];
            }
            // The strict comparison keeps the earliest of equally loud windows.
            if (sum > best) {
                best = sum;
                bestAt = at;
            }
        }
        const double from = static_cast<double>(bestAt) / kRate;
        const double length = static_cast<double>(heard.loop) / kRate;
        std::printf("%-20s loudest 5 s from %4.1f s of %4.1f s\n", path, from, length);
        EXPECT_GE(from, length / 2) << path;
        // The end of the window is what counts: a start at 50.0 s ends at 55.0 s and just fits
        // under 55.4 s.
        EXPECT_LE(from + 5.0, 52.4 + 3.0) << path;
    }
}

} // namespace
