/*
 * Checks how WaveFile opens a WAV file, finds its format and samples, and hands out bytes. Each
 * test builds a file in memory from a WavLayout, writes it to a temporary folder and opens it by
 * path. Read then advances through the samples until Reset or Close. The tests also watch the
 * global count of mapped views, since an open WaveFile holds one view and a closed or failed one
 * holds none.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>

#include "audio/wave_file.h"
#include "platform/services/file_mapping.h"
#include "platform/support/fault.h"
#include "wav_fixture.h"

namespace {

class WaveFileTest : public ::testing::Test {
  protected:
    std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) {
        const auto path = dir.Path() / name;
        WriteFile(path, bytes);
        return path.string();
    }
    // The step of 7 gives 1, 8, 15 and so on, wrapping at 256. No value repeats within 256 bytes,
    // so a read that starts at the wrong offset does not match.
    std::vector<std::uint8_t> Ramp(std::size_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        return v;
    }
    TempDir dir;
};

struct ShortReadCase {
    std::uint16_t bits;
    std::uint8_t fill;
};

// The test framework calls this to describe a parameter, for example "8-bit, silence 0x80". The
// fill is converted to int because a uint8_t would be printed as a character.
void PrintTo(const ShortReadCase& c, std::ostream* os) {
    *os << c.bits << "-bit, silence 0x" << std::hex << std::setw(2) << std::setfill('0') << int{c.fill};
}

class WaveFileShortRead : public WaveFileTest, public ::testing::WithParamInterface<ShortReadCase> {};

TEST_P(WaveFileShortRead, FillsWhatTheFileLacksWithTheFormatsSilence) {
    WavLayout layout;
    layout.bits = GetParam().bits;
    const auto samples = Ramp(100);
    WaveFile wave;
    ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes(layout, samples)).c_str()));
    EXPECT_EQ(wave.GetSize(), 100u);
    // The marker 0x55 differs from both silence values, so bytes that were never written show up.
    std::vector<std::uint8_t> out(150, 0x55);
    // The result counts only bytes from the file. The 50 filled bytes are left out, which lets a
    // caller see where the sound ended.
    EXPECT_EQ(wave.Read(out.data(), 150), 100u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    for (std::size_t i = 100; i < 150; ++i) {
        ASSERT_EQ(out[i], GetParam().fill) << i;
    }
    std::vector<std::uint8_t> again(10, 0x55);
    // Once the samples are used up, Read returns 0 and leaves the buffer as it was. Silence is
    // added only to a read that still got some bytes.
    EXPECT_EQ(wave.Read(again.data(), 10), 0u);
    EXPECT_EQ(again, std::vector<std::uint8_t>(10, 0x55));
}

INSTANTIATE_TEST_SUITE_P(Widths, WaveFileShortRead,
                         ::testing::Values(ShortReadCase{8, 0x80}, ShortReadCase{16, 0x00}),
                         [](const ::testing::TestParamInfo<ShortReadCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // cases are called 8Bit and 16Bit.
                             return std::to_string(info.param.bits) + "Bit";
                         });

TEST_F(WaveFileTest, ResetReadsTheSameBytesAgainAndAnExactReadFillsNothing) {
    const auto samples = Ramp(64);
    WaveFile wave;
    ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes({}, samples)).c_str()));
    std::vector<std::uint8_t> first(64);
    // A read of zero bytes must not move the position, or the full read after it would come up
    // short.
    EXPECT_EQ(wave.Read(first.data(), 0), 0u);
    EXPECT_EQ(wave.Read(first.data(), 64), 64u);
    wave.Reset();
    // The extra byte is a guard. It must keep 0x55, since a read that the file can satisfy exactly
    // has nothing to fill.
    std::vector<std::uint8_t> second(65, 0x55);
    EXPECT_EQ(wave.Read(second.data(), 64), 64u);
    EXPECT_EQ(first, samples);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin()));
    EXPECT_EQ(second[64], 0x55);
}

// The values differ from the fixture's defaults, so a built-in format would not pass. Two 8-bit
// channels give a block of 2 bytes, and 22050 * 2 gives 44100 bytes per second.
TEST_F(WaveFileTest, FormatRecordIsTheFilesOwn) {
    WavLayout layout;
    layout.channels = 2;
    layout.rate = 22050;
    layout.bits = 8;
    WaveFile wave;
    ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes(layout, Ramp(8))).c_str()));
    const platform::WaveFormat* f = wave.GetFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->formatTag, 1);
    EXPECT_EQ(f->channels, 2);
    EXPECT_EQ(f->samplesPerSec, 22050u);
    EXPECT_EQ(f->avgBytesPerSec, 44100u);
    EXPECT_EQ(f->blockAlign, 2);
    EXPECT_EQ(f->bitsPerSample, 8);
    wave.Close();
    EXPECT_EQ(wave.GetFormat(), nullptr);
    EXPECT_EQ(wave.GetSize(), 0u);
}

// Even with none of the four usual tags, a header of the plain layout must open and yield its 10
// sample bytes.
TEST_F(WaveFileTest, OtherTagsAreNotLookedAt) {
    WavLayout layout;
    layout.tags[0] = "JUNK";
    layout.tags[1] = "ABCD";
    layout.tags[2] = "xyz!";
    layout.tags[3] = "LIST";
    WaveFile wave;
    ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes(layout, Ramp(10))).c_str()));
    EXPECT_EQ(wave.GetSize(), 10u);
}

// Files as sound editors write them: the format and the samples are found by
// their chunks, whatever else the file holds around them.
TEST_F(WaveFileTest, FindsTheFormatAndTheSamplesAmongOtherChunks) {
    // The list body is 17 bytes long. Being odd, it gets a pad byte from Chunk, which the search
    // has to step over.
    const std::vector<std::uint8_t> names = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5,
                                             0,   0,   0,   'e', 'd', 'i', 't', 0};
    struct Case {
        const char* name;
        WavLayout layout;
    };
    std::vector<Case> cases(5);
    cases[0] = {"list_between", {}};
    cases[0].layout.between = Chunk("LIST", names);
    cases[1] = {"odd_chunk_between", {}};
    // Three bytes and a pad make 12 with the header. Skipping only the stated size would land one
    // byte before the next chunk.
    cases[1].layout.between = Chunk("junk", {1, 2, 3});
    cases[2] = {"longer_format", {}};
    cases[2].layout.formatExtra = 2;
    cases[2].layout.between = Chunk("fact", {10, 0, 0, 0});
    cases[3] = {"chunk_before_format", {}};
    cases[3].layout.before = Chunk("LIST", names);
    cases[4] = {"format_two_bytes_off_a_word", {}};
    // This chunk takes 10 bytes and puts the format body at offset 30, two past a multiple of
    // four. The record handed out must be aligned all the same, wherever the file keeps it.
    cases[4].layout.before = Chunk("junk", {1, 2});
    const auto samples = Ramp(10);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.layout.channels = 2;
        c.layout.rate = 22050;
        WaveFile wave;
        ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes(c.layout, samples)).c_str()));
        EXPECT_EQ(wave.GetSize(), 10u);
        ASSERT_NE(wave.GetFormat(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wave.GetFormat()) % alignof(platform::WaveFormat), 0u);
        EXPECT_EQ(wave.GetFormat()->channels, 2);
        EXPECT_EQ(wave.GetFormat()->samplesPerSec, 22050u);
        std::vector<std::uint8_t> out(12, 0x55);
        EXPECT_EQ(wave.Read(out.data(), 12), 10u);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
        EXPECT_EQ(out[10], 0x00);
        // Reset must return to the first sample, not to the start of the file or of another chunk.
        wave.Reset();
        std::uint8_t first = 0;
        EXPECT_EQ(wave.Read(&first, 1), 1u);
        EXPECT_EQ(first, samples[0]);
    }
}

// A data chunk that claims more than the file holds is cut to what follows it.
TEST_F(WaveFileTest, ChunkedDataSizeBeyondTheFileIsCut) {
    WavLayout layout;
    layout.between = Chunk("LIST", {'I', 'N', 'F', 'O'});
    layout.statedSize = 1000;
    WaveFile wave;
    ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes(layout, Ramp(6))).c_str()));
    EXPECT_EQ(wave.GetSize(), 6u);
}

TEST_F(WaveFileTest, FilesThatCannotBeOpenedLeaveItClosed) {
    WaveFile wave;
    // The same object is open when each loop starts failing paths, so a failed Open must also drop
    // the view it held before.
    ASSERT_TRUE(wave.Open(Write("good.wav", WavBytes({}, Ramp(10))).c_str()));
    const std::string missing = (dir.Path() / "missing.wav").string();
    const std::string empty = Write("empty.wav", {});
    // One byte less than the 44-byte header.
    const std::string shortFile = Write("short.wav", std::vector<std::uint8_t>(43, 0x20));
    for (const std::string& path : {missing, empty, shortFile}) {
        EXPECT_FALSE(wave.Open(path.c_str())) << path;
        EXPECT_EQ(wave.GetSize(), 0u);
        EXPECT_EQ(wave.GetFormat(), nullptr);
        std::uint8_t b = 0x55;
        EXPECT_EQ(wave.Read(&b, 1), 0u);
        EXPECT_EQ(b, 0x55);
        EXPECT_EQ(platform::MappedViewCount(), 0);
    }
}

// Exactly 44 bytes are enough to open. The file is valid but empty, and Read has nothing to give.
TEST_F(WaveFileTest, HeaderOnlyFileHasNoSamples) {
    WaveFile wave;
    ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes({}, {})).c_str()));
    EXPECT_EQ(wave.GetSize(), 0u);
    std::uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(wave.Read(b, 4), 0u);
}

TEST_F(WaveFileTest, DataSizeBeyondTheFileIsCutToWhatItHolds) {
    WavLayout layout;
    layout.bits = 8;
    // Adding the 44 header bytes in 32 bits would wrap this size to 28, which seems to fit in the
    // 74-byte file. The size must be limited without such a sum.
    layout.statedSize = 0xFFFFFFF0;
    const auto samples = Ramp(30);
    WaveFile wave;
    ASSERT_TRUE(wave.Open(Write("a.wav", WavBytes(layout, samples)).c_str()));
    EXPECT_EQ(wave.GetSize(), 30u);
    std::vector<std::uint8_t> out(100);
    EXPECT_EQ(wave.Read(out.data(), 100), 30u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    EXPECT_EQ(out[30], 0x80);
}

TEST_F(WaveFileTest, KeepsOnlyTheViewAndUnmapsItOnClose) {
    const std::string path = Write("a.wav", WavBytes({}, Ramp(10)));
    {
        WaveFile a;
        WaveFile b;
        ASSERT_TRUE(a.Open(path.c_str()));
        ASSERT_TRUE(b.Open(path.c_str()));
        EXPECT_EQ(platform::MappedViewCount(), 2);
        // Opening again replaces the object's own view, so the count stays at 2 rather than rising
        // to 3.
        ASSERT_TRUE(a.Open(path.c_str()));
        EXPECT_EQ(platform::MappedViewCount(), 2);
    }
    EXPECT_EQ(platform::MappedViewCount(), 0);
}

// Opening takes three steps, and a failure in any of them must make Open return false with a size
// of 0.
TEST_F(WaveFileTest, FailedMappingStepsFailOpen) {
    const std::string path = Write("a.wav", WavBytes({}, Ramp(10)));
    for (const char* op : {"CreateFileA", "CreateFileMappingA", "MapViewOfFile"}) {
        platform::InjectFailure(op);
        WaveFile wave;
        EXPECT_FALSE(wave.Open(path.c_str())) << op;
        EXPECT_EQ(wave.GetSize(), 0u);
    }
    // Injected failures are global and would otherwise reach later tests.
    platform::ClearInjectedFailures();
}

} // namespace
