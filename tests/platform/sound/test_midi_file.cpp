/*
 * Feeds MIDI files built in memory, and some written to a temporary directory, to the platform's
 * parser and loader. Well-formed songs are checked for merged event order, tempo map, tick
 * resolution and length. Malformed ones come from a table of named cases, many of them a small
 * valid song with one thing broken, and must be refused. The loader tests add what only a disk can
 * show: missing, empty and oversized files, and a directory in place of a file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include <filesystem>

#include "platform/sound/midi_file.h"
#include "tests/platform/midi_builder.h"

using test_midi::Bytes;
using test_midi::Track;

namespace {

Bytes OneNote() {
    Track t;
    // The first number of an event is the delta from the event before, so the note ends at tick
    // 480 and the song has a length above zero.
    t.Event(0, {0x90, 60, 100}).Event(480, {0x80, 60, 0}).End(0);
    return test_midi::File(0, 480, {t});
}

TEST(MidiFile, FormatOneTracksMergeByTickWithTempoMap) {
    Track conductor;
    conductor.Tempo(0, 400000).Tempo(960, 250000).End(0);
    Track a;
    // Ticks add up within a track: the note ends at 480 and the track at 480 + 480 = 960, the same
    // tick the conductor track reaches.
    a.Event(0, {0xC1, 5}).Event(0, {0x91, 60, 90}).Event(480, {0x81, 60, 0}).End(480);
    Track b;
    b.Event(240, {0xB2, 7, 80}).Event(240, {0xE2, 0x00, 0x40}).End(0);
    auto song = platform::ParseMidiFile(test_midi::File(1, 480, {conductor, a, b}));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->format, 1);
    EXPECT_EQ(song->ticksPerQuarter, 480u);
    ASSERT_EQ(song->tempos.size(), 2u);
    EXPECT_EQ(song->tempos[0].microsPerQuarter, 400000u);
    EXPECT_EQ(song->tempos[1].tick, 960u);
    std::vector<std::pair<std::uint32_t, std::uint8_t>> got;
    for (const auto& e : song->events) {
        got.emplace_back(e.tick, e.status);
    }
    // Two events share tick 480. The one from track a comes first, so ties keep the order of the
    // tracks in the file.
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> want = {
        {0, 0xC1}, {0, 0x91}, {240, 0xB2}, {480, 0x81}, {480, 0xE2}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(song->events[1].data2, 90);
    EXPECT_EQ(song->events[2].data1, 7);
    EXPECT_EQ(song->lengthTicks, 960u);
}

TEST(MidiFile, RunningStatusSysexAndUnknownChunks) {
    Track t;
    t.Event(0, {0xF0, 0x03, 0x7E, 0x09, 0xF7}) // sysex, skipped
        .Event(0, {0x90, 60, 100})
        .Event(10, {62, 100})                   // running status
        .Event(0, {0xFF, 0x01, 0x02, 'h', 'i'}) // text meta event
        .Event(10, {60, 0})
        .Event(0, {0xC0, 3})
        .Event(5, {4}) // running status with one data byte
        .End(5);
    // Built without tracks so that the unknown chunk can stand between the header and the track.
    // The track count is therefore 0 until byte 11, its low byte, is set by hand.
    Bytes file = test_midi::File(0, 96, {});
    test_midi::Chunk(file, "XFIH", {1, 2, 3});
    test_midi::Chunk(file, "MTrk", t.data);
    file[11] = 1; // one track in the header
    auto song = platform::ParseMidiFile(file);
    ASSERT_TRUE(song);
    ASSERT_EQ(song->events.size(), 5u);
    EXPECT_EQ(song->events[1].status, 0x90);
    EXPECT_EQ(song->events[1].data1, 62);
    EXPECT_EQ(song->events[1].tick, 10u);
    EXPECT_EQ(song->events[2].data2, 0);
    EXPECT_EQ(song->events[4].status, 0xC0);
    EXPECT_EQ(song->events[4].data1, 4);
    // Deltas 10 + 10 + 5 + 5: the end-of-track delta counts towards the length although no event
    // sits there.
    EXPECT_EQ(song->lengthTicks, 30u);
    ASSERT_EQ(song->tempos.size(), 1u);
    EXPECT_EQ(song->tempos[0].microsPerQuarter, 500000u) << "120 beats a minute when the file sets none";
}

TEST(MidiFile, TimeCodeDivisionCountsTicksPerSecond) {
    Track t;
    t.Event(0, {0x90, 60, 100}).Event(100, {0x80, 60, 0}).End(0);
    // 25 frames a second, 40 ticks a frame
    auto song = platform::ParseMidiFile(test_midi::File(0, 0xE728, {t}));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->ticksPerQuarter, 1000u);
    EXPECT_EQ(song->tempos[0].microsPerQuarter, 1000000u);
}

struct Malformed {
    const char* name;
    Bytes bytes;
};

std::vector<Malformed> MalformedFiles() {
    // The header fills bytes 0 to 13: format in 8 and 9, track count in 10 and 11, division in 12
    // and 13. The track's tag follows at 14 and its length at 18 to 21. The edits below rely on
    // these offsets, so OneNote must keep a single track right after the header.
    const Bytes good = OneNote();
    std::vector<Malformed> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"only the first four bytes", Bytes(good.begin(), good.begin() + 4)});
    cases.push_back({"header cut short", Bytes(good.begin(), good.begin() + 12)});
    cases.push_back({"track cut short", Bytes(good.begin(), good.end() - 3)});
    {
        Bytes b = good;
        b[0] = 'X';
        cases.push_back({"not a MIDI file", b});
    }
    {
        Bytes b = good;
        b[21] += 1; // track length one past the end of the file
        cases.push_back({"chunk running past the end", b});
    }
    {
        Bytes b = good;
        b[11] = 2;
        cases.push_back({"fewer tracks than the header says", b});
    }
    {
        Bytes b = good;
        b[9] = 2;
        cases.push_back({"format 2", b});
    }
    {
        Bytes b = good;
        b[12] = 0;
        b[13] = 0;
        cases.push_back({"division 0", b});
    }
    {
        Track t;
        t.Tempo(0, 500000).Event(0, {0xFF, 0x01, 0x01, 'x'}).End(480);
        cases.push_back({"no channel events", test_midi::File(0, 480, {t})});
    }
    {
        Track t;
        // The note is complete, but both deltas are 0, so the song would last no time at all.
        t.Event(0, {0x90, 60, 100}).Event(0, {0x80, 60, 0}).End(0);
        cases.push_back({"ends at tick 0", test_midi::File(0, 480, {t})});
    }
    {
        Track t;
        t.Event(0, {60, 100}).End(10);
        cases.push_back({"data byte without a status", test_midi::File(0, 480, {t})});
    }
    {
        Track t;
        t.Event(0, {0x90, 60}); // second data byte missing at the end of the chunk
        cases.push_back({"event cut by its chunk", test_midi::File(0, 480, {t})});
    }
    {
        Track t;
        // A variable-length number may take four bytes at most, and these first four all have the
        // continuation bit set. C++17 evaluates the Event call before t.data.end(), so the
        // iterator is taken after the note has been appended.
        t.Event(0, {0x90, 60, 100}).data.insert(t.data.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
        cases.push_back({"delta time of five bytes", test_midi::File(0, 480, {t})});
    }
    {
        Track t;
        // The length byte 0x7F promises 127 bytes of text where one is left.
        t.Event(0, {0x90, 60, 100}).Event(0, {0xFF, 0x01, 0x7F, 'x'});
        cases.push_back({"meta event longer than its chunk", test_midi::File(0, 480, {t})});
    }
    {
        Track t;
        t.Event(0, {0x90, 60, 100}).Event(0, {0xF0, 0x7F, 0x01});
        cases.push_back({"sysex longer than its chunk", test_midi::File(0, 480, {t})});
    }
    {
        Track t;
        t.Event(0, {0xF8}).End(10);
        cases.push_back({"real-time message in a track", test_midi::File(0, 480, {t})});
    }
    return cases;
}

TEST(MidiFile, MalformedFilesAreRefused) {
    for (const auto& c : MalformedFiles()) {
        EXPECT_FALSE(platform::ParseMidiFile(c.bytes)) << c.name;
    }
}

TEST(MidiFile, LoadReadsTheFileAndRefusesMissingOnes) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("v2_midi_file_test" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    test_midi::Write(dir / "one.mid", OneNote());
    test_midi::Write(dir / "empty.mid", {});
    EXPECT_TRUE(platform::LoadMidiFile((dir / "one.mid").string().c_str()));
    EXPECT_FALSE(platform::LoadMidiFile((dir / "empty.mid").string().c_str()));
    EXPECT_FALSE(platform::LoadMidiFile((dir / "missing.mid").string().c_str()));
    EXPECT_FALSE(platform::LoadMidiFile(dir.string().c_str())) << "a directory is no song";
    std::filesystem::remove_all(dir);
}

// A song padded with a chunk nobody reads to exactly `size` bytes.
Bytes PaddedTo(std::size_t size) {
    Bytes file = OneNote();
    // The 8 bytes are the tag and length of the padding chunk. size must be at least file.size() +
    // 8, otherwise the unsigned subtraction wraps round to a huge count.
    test_midi::Chunk(file, "pads", Bytes(size - file.size() - 8, 0));
    return file;
}

TEST(MidiFile, AFileOver4MBIsRefusedUnread) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("v2_midi_size_test" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    test_midi::Write(dir / "most.mid", PaddedTo(platform::kMaxMidiFileBytes));
    test_midi::Write(dir / "over.mid", PaddedTo(platform::kMaxMidiFileBytes + 1));
    // Starts on a wrong value so that the check for None proves a successful load writes it.
    platform::MidiLoadError error = platform::MidiLoadError::TooLarge;
    EXPECT_TRUE(platform::LoadMidiFile((dir / "most.mid").string().c_str(), &error));
    EXPECT_EQ(error, platform::MidiLoadError::None);
    EXPECT_FALSE(platform::LoadMidiFile((dir / "over.mid").string().c_str(), &error));
    EXPECT_EQ(error, platform::MidiLoadError::TooLarge);
    EXPECT_FALSE(platform::LoadMidiFile((dir / "missing.mid").string().c_str(), &error));
    EXPECT_EQ(error, platform::MidiLoadError::Missing);
    std::filesystem::remove_all(dir);
}

} // namespace
