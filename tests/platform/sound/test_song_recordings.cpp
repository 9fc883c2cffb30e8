/*
 * Checks the recorded songs on disk against the MIDI files beside them and against what is heard
 * in play. LoadSongRecordings fills a library from a directory, and each recording is then looked
 * up by the key of the song parsed from its MIDI file, so a match rests on the notes and not on
 * the file name. The tests decode the Ogg files separately to learn which samples to expect.
 * Without the recordings the tests are skipped.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/midi_file.h"
#include "platform/sound/recorded_music.h"
#include "platform/sound/sequencer.h"
#include "platform/sound/song_recordings.h"
#include "platform/sound/vorbis_decoder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
const fs::path kMusic = fs::path(VELMORA2_RUN_DIR) / "MUSIC";

platform::EncodedAudio Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty buffer, not an error.
    return std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
}

std::vector<std::int16_t> DecodeAll(const fs::path& path) {
    const auto decoder = platform::VorbisDecoder::Open(Bytes(path));
    std::vector<std::int16_t> pcm(2 * decoder->Frames());
    // Read counts in frames and the vector in samples, two to a frame. Cutting it to what was
    // really decoded lets a file that ends early show up as a wrong size.
    pcm.resize(2 * static_cast<std::size_t>(decoder->Read(pcm.data(), static_cast<int>(decoder->Frames()))));
    return pcm;
}

std::shared_ptr<const platform::Sequence> LoadSong(const fs::path& path) {
    const auto midi = platform::LoadMidiFile(path.string().c_str());
    EXPECT_TRUE(midi) << path;
    return std::make_shared<const platform::Sequence>(platform::MakeSequence(*midi));
}

class SongRecordings : public ::testing::Test {
  protected:
    void SetUp() override {
        // One recording stands for the whole set. Skipping in SetUp keeps the test body from
        // running.
        if (!fs::exists(kMusic / "skymusic.ogg")) {
            GTEST_SKIP() << "the songs are not recorded in " << kMusic;
        }
    }
};

// Every song the game plays has its recording beside it, made from that very
// MIDI file, as long as its first pass and loop say.
TEST_F(SongRecordings, EverySongHasItsOwnWholeRecording) {
    platform::web::RecordingLibrary library;
    EXPECT_EQ(platform::LoadSongRecordings(kMusic, kRate, library), 5);
    EXPECT_TRUE(platform::EverySongRecorded(kMusic, library));
    for (const char* name : {"test", "Pilot", "skymusic", "guitar", "skymusic2"}) {
        SCOPED_TRACE(name);
        const auto* recording =
            library.Find(platform::web::SongKey(*LoadSong(kMusic / (std::string(name) + ".mid"))));
        ASSERT_NE(recording, nullptr);
        EXPECT_EQ(DecodeAll(kMusic / (std::string(name) + ".ogg")).size(),
                  2 * (recording->headFrames + recording->loopFrames));
    }
    // A fresh library, so that recordings loaded for 44.1 kHz cannot affect this check.
    platform::web::RecordingLibrary otherRate;
    EXPECT_EQ(platform::LoadSongRecordings(kMusic, 48000, otherRate), 0) << "made for 44.1 kHz only";
}

// What the synthesiser plays is the recording's own samples, decoded as the
// song goes: the first pass, then the loop again and again, to the sample.
TEST_F(SongRecordings, TheSongPlaysItsRecordingSampleForSampleThroughItsLoops) {
    platform::web::RecordingLibrary library;
    platform::LoadSongRecordings(kMusic, kRate, library);
    const auto song = LoadSong(kMusic / "skymusic.mid");
    const auto* recording = library.Find(platform::web::SongKey(*song));
    ASSERT_NE(recording, nullptr);
    const auto pcm = DecodeAll(kMusic / "skymusic.ogg");
    platform::web::RecordedSynth synth(library, kRate);
    platform::Sequencer sequencer;
    sequencer.Start(song, platform::kRepeatForever);
    // A pass is as long as the loop, so this covers the first two passes, the jump back after
    // each, and at least a second more. The loop below rounds it up to whole buffers.
    const std::uint64_t total = recording->headFrames + 2 * recording->loopFrames + kRate;
    std::vector<float> out(2 * 4096);
    std::uint64_t mismatches = 0;
    std::uint64_t loud = 0;
    for (std::uint64_t at = 0; at < total; at += 4096) {
        sequencer.Render(synth, out.data(), 4096);
        for (std::uint64_t i = 0; i < 4096; ++i) {
            // SourceFrame turns a position in the endlessly looping song into a frame of the
            // recording, and doubling it gives the index of that frame's left sample.
            const std::uint64_t source = 2 * recording->SourceFrame(at + i);
            for (std::uint64_t c = 0; c < 2; ++c) {
                // A 16-bit value divided by a power of two is exact in a float, so the comparison
                // needs no tolerance.
                const float expected = static_cast<float>(pcm[source + c]) / 32768.0f;

                // Differences are counted and checked once at the end, since a check on each
                // sample could print a failure for every one.
                mismatches += out[2 * i + c] != expected ? 1 : 0;
                loud += std::abs(pcm[source + c]) > 1000 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // Guards against silence matching silence. With two samples to a frame, more than an eighth of
    // them must exceed 1000.
    EXPECT_GT(loud, total / 4) << "the recording sounds";
}

// A song whose MIDI file changed after its recording was made, or that has
// none, finds no recording: it is left to the live synthesiser.
TEST_F(SongRecordings, AChangedOrUnrecordedSongFindsNoRecording) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("v2_song_recordings" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(kMusic / "skymusic.mid", dir / "skymusic.mid", fs::copy_options::overwrite_existing);
    // Another song's recording under this song's name: the names agree but the music does not. The
    // test pair is copied unchanged to show that a proper match in the same directory is still
    // found.
    fs::copy_file(kMusic / "guitar.ogg", dir / "skymusic.ogg", fs::copy_options::overwrite_existing);
    fs::copy_file(kMusic / "test.mid", dir / "test.mid", fs::copy_options::overwrite_existing);
    fs::copy_file(kMusic / "test.ogg", dir / "test.ogg", fs::copy_options::overwrite_existing);
    platform::web::RecordingLibrary library;
    platform::LoadSongRecordings(dir, kRate, library);
    EXPECT_NE(library.Find(platform::web::SongKey(*LoadSong(dir / "test.mid"))), nullptr);
    EXPECT_EQ(library.Find(platform::web::SongKey(*LoadSong(dir / "skymusic.mid"))), nullptr);
    EXPECT_FALSE(platform::EverySongRecorded(dir, library));
    // With its MIDI file gone, skymusic no longer counts as a song, and the recording left behind
    // does no harm. The library is not loaded again.
    fs::remove(dir / "skymusic.mid");
    EXPECT_TRUE(platform::EverySongRecorded(dir, library));
    fs::remove_all(dir);
}

} // namespace
