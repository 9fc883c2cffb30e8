#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/fluid_synth.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/sequencer.h"
#include "platform/sound/song_recordings.h"
#include "platform/sound/synth.h"
#include "platform/sound/vorbis_decoder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kFrames = 3 * kRate;
const fs::path kMusic = fs::path(VELMORA2_RUN_DIR) / "MUSIC";
const fs::path kRecordingFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The start of a recording as the player hears it, full scale +-1.0: the
// head of the first pass, then the loop from there on.
std::vector<float> RecordingStart(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const auto decoder = platform::VorbisDecoder::Open(std::make_shared<std::vector<unsigned char>>(
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const auto head = std::stoull(decoder->Comment(platform::kHeadComment).value_or("0"));
    std::vector<std::int16_t> pcm(2 * (head + kFrames));
    EXPECT_EQ(decoder->Read(pcm.data(), static_cast<int>(head) + kFrames), static_cast<int>(head) + kFrames);
    std::vector<float> out(2 * kFrames);
    for (std::size_t f = 0; f < kFrames; ++f) {
        const std::size_t from = f < head ? f : head + f;
        out[2 * f] = static_cast<float>(pcm[2 * from]) / 32768.0f;
        out[2 * f + 1] = static_cast<float>(pcm[2 * from + 1]) / 32768.0f;
    }
    return out;
}

// The song's start as the synthesiser the performance would make plays it.
std::vector<float> PlayedStart(const fs::path& midi) {
    const auto song = platform::LoadMidiFile(midi.string().c_str());
    EXPECT_TRUE(song);
    auto synth = platform::CreateMusicSynth(kRate);
    EXPECT_NE(synth, nullptr);
    for (int i = 0; i < 3000 && !synth->Ready(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(synth->Ready());
    platform::Sequencer sequencer;
    sequencer.Start(std::make_shared<const platform::Sequence>(platform::MakeSequence(*song)),
                    platform::kRepeatForever);
    std::vector<float> out(2 * kFrames);
    for (int done = 0; done < kFrames; done += 441) {
        sequencer.Render(*synth, out.data() + 2 * done, 441);
    }
    return out;
}

double Rms(const std::vector<float>& a) {
    double sum = 0.0;
    for (float v : a) {
        sum += static_cast<double>(v) * v;
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// How far `played` strays from `recording`, against the recording's level.
double Stray(const std::vector<float>& played, const std::vector<float>& recording) {
    std::vector<float> difference(played.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        difference[i] = played[i] - recording[i];
    }
    return Rms(difference) / Rms(recording);
}

// Two folders of the song skymusic: one with its own recording, one with a
// recording made from another song; and a soundfont folder holding only the
// set the recordings are made through.
class MusicPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kMusic / "skymusic.ogg") || !fs::exists(kRecordingFont)) {
            GTEST_SKIP() << "needs the recorded songs in " << kMusic << " and " << kRecordingFont;
        }
        for (const auto& d : {fonts, recorded, changed}) {
            fs::create_directories(d);
        }
        fs::create_symlink(kRecordingFont, fonts / "FluidR3_GM.sf2");
        fs::copy_file(kMusic / "skymusic.mid", recorded / "skymusic.mid");
        fs::copy_file(kMusic / "skymusic.ogg", recorded / "skymusic.ogg");
        fs::copy_file(kMusic / "skymusic.mid", changed / "skymusic.mid");
        fs::copy_file(kMusic / "guitar.ogg", changed / "skymusic.ogg");
        recording = RecordingStart(kMusic / "skymusic.ogg");
        ASSERT_GT(Rms(recording), 0.01);
    }
    void TearDown() override {
        platform::SetSynthFactory({});
        fs::remove_all(dir);
    }

    const fs::path dir = fs::temp_directory_path() / ("v2_music_paths" + std::to_string(::getpid()));
    const fs::path fonts = dir / "sf2";
    const fs::path recorded = dir / "recorded";
    const fs::path changed = dir / "changed";
    std::vector<float> recording;
};

// The three ways a song can reach the output, told apart by what it sounds:
// its recording, sample for sample; FluidSynth live with the soundfont the
// recording was made through, close to it but not the same; the built-in
// synthesiser, another sound altogether.
TEST_F(MusicPaths, TheRecordingLiveFluidSynthAndTheBuiltInSynthesiserSoundApart) {
    platform::SetSynthFactory(
        platform::RecordingsFirst(recorded, platform::sdl::FluidSynthFactory(fonts.string())));
    const auto fromRecording = PlayedStart(recorded / "skymusic.mid");
    platform::SetSynthFactory(
        platform::RecordingsFirst(changed, platform::sdl::FluidSynthFactory(fonts.string())));
    const auto live = PlayedStart(changed / "skymusic.mid");
    platform::SetSynthFactory({});
    const auto builtIn = PlayedStart(recorded / "skymusic.mid");

    EXPECT_EQ(fromRecording, recording) << "the recording, sample for sample";
    EXPECT_GT(Rms(live), 0.5 * Rms(recording)) << "the live song sounds";
    EXPECT_GT(Stray(live, recording), 1e-3) << "live, not the recording";
    EXPECT_LT(Stray(live, recording), 0.5) << "the same song through the same soundfont";
    EXPECT_GT(Rms(builtIn), 0.1 * Rms(recording)) << "the built-in synthesiser sounds";
    EXPECT_GT(Stray(builtIn, recording), 0.7) << "another sound altogether";
}

// The desktop backend's music is the recording of the song where there is
// one, and FluidSynth for a song whose recording was made from another.
TEST_F(MusicPaths, TheDesktopBackendPlaysTheRecordingsFirst) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& [folder, fromRecording] : {std::pair{recorded, true}, std::pair{changed, false}}) {
        SCOPED_TRACE(folder);
        const auto sdl = platform::sdl::SdlBackend::Open({.desktop = {.windowed = true},
                                                          .soundFontDirectory = fonts.string(),
                                                          .musicDirectory = folder.string()});
        ASSERT_NE(sdl, nullptr);
        platform::SetSynthFactory(sdl->Contract().musicSynth);
        const auto played = PlayedStart(folder / "skymusic.mid");
        if (fromRecording) {
            EXPECT_EQ(played, recording);
        } else {
            EXPECT_GT(Stray(played, recording), 1e-3);
            EXPECT_LT(Stray(played, recording), 0.5);
        }
        platform::SetSynthFactory({});
    }
}

} // namespace
