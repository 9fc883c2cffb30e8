#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "platform/midi_file.h"

namespace {

const char* const kSongs[] = {"MUSIC/test.mid", "MUSIC/Pilot.mid", "MUSIC/skymusic.mid", "MUSIC/guitar.mid",
                              "MUSIC/skymusic2.mid"};

double Seconds(const platform::MidiSong& song, std::uint32_t tick) {
    double seconds = 0;
    for (std::size_t i = 0; i < song.tempos.size(); ++i) {
        const std::uint32_t from = song.tempos[i].tick;
        if (from >= tick)
            break;
        const std::uint32_t to = i + 1 < song.tempos.size() ? std::min(song.tempos[i + 1].tick, tick) : tick;
        seconds += double(to - from) * song.tempos[i].microsPerQuarter / 1e6 / song.ticksPerQuarter;
    }
    return seconds;
}

class Song : public testing::TestWithParam<const char*> {};

TEST_P(Song, IsALoopOfWholeBarsBetweenHalfAMinuteAndANinetySeconds) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value()) << GetParam();
    EXPECT_TRUE(song->format == 0 || song->format == 1);
    const double seconds = Seconds(*song, song->lengthTicks);
    std::printf("%-20s %6.1f s  %u bars\n", GetParam(), seconds,
                song->lengthTicks / (4 * song->ticksPerQuarter));
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 90.0);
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
        if ((e.status & 0xf0) == 0x90 && e.data2 > 0) {
            playing.insert(channel);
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
    for (const auto& [channel, key] : lowestKey)
        bassParts += channel != 9 && key < 48;
    EXPECT_GE(bassParts, 1) << "no part reaches the bass register";
}

TEST_P(Song, LeavesNoNoteSoundingAtTheLoopPoint) {
    const auto song = platform::LoadMidiFile(GetParam());
    ASSERT_TRUE(song.has_value());
    std::map<int, int> sounding; // channel * 128 + key
    for (const auto& e : song->events) {
        ASSERT_LE(e.tick, song->lengthTicks);
        const int kind = e.status & 0xf0;
        const int id = (e.status & 0x0f) * 128 + e.data1;
        if (kind == 0x90 && e.data2 > 0)
            ++sounding[id];
        else if (kind == 0x80 || kind == 0x90) {
            EXPECT_GT(sounding[id], 0) << "note off without a note on";
            --sounding[id];
        }
    }
    for (const auto& [id, count] : sounding)
        EXPECT_EQ(count, 0) << "channel " << id / 128 + 1 << " key " << id % 128 << " still sounding";
}

INSTANTIATE_TEST_SUITE_P(Assets, Song, testing::ValuesIn(kSongs), [](const auto& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    return name;
});

} // namespace
