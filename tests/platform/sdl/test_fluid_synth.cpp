/*
 * Checks a FluidSynth-backed music synth at several depths: called directly, driven by a
 * sequencer, and behind the DirectMusic-style performance that feeds an audio device. Sound is
 * judged by numbers rather than by ear: the tests render interleaved stereo samples and compare
 * the RMS or peak of chosen time windows with thresholds. The synth factory, problem sink, debug
 * sink, clock and audio device are set through platform-wide setters, so a test that installs one
 * puts the default back at its end. Tests that need a folder or file of their own put the process
 * id in its name, which keeps parallel runs apart.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_audio.h"
#include "platform/sdl/fluid_synth.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/services/clock.h"
#include "platform/services/debug_output.h"
#include "platform/services/dmusic.h"
#include "platform/services/problems.h"
#include "platform/sound/sequencer.h"
#include "platform/sound/synth.h"
#include "tests/platform/midi_builder.h"
#include "tests/sound_level.h"

namespace {

namespace fs = std::filesystem;

// A piano melody over a drum beat, two seconds long.
std::shared_ptr<const platform::Sequence> Song() {
    // Event times are ticks since the previous event of the same track. At 480 ticks to the
    // quarter and 500000 microseconds per quarter, the four beats last 4 × 0.5 = 2 seconds, and
    // both tracks must add up to that for the repeat to fall cleanly.
    test_midi::Track piano;
    piano.Tempo(0, 500000).Event(0, {0xC0, 0});
    test_midi::Track drums;
    for (int i = 0; i < 4; ++i) {
        // The pitches climb 60, 64, 68, 72, and each note is held for the whole 480-tick beat, so
        // the melody has no gaps that a level measurement could fall into.
        piano.Event(0, {0x90, static_cast<std::uint8_t>(60 + 4 * i), 110})
            .Event(480, {0x80, static_cast<std::uint8_t>(60 + 4 * i), 0});
        // Status 0x99 is a note-on for the tenth MIDI channel, which General MIDI reserves for
        // percussion. The two hits take 240 ticks each, so one pass of the loop fills the same 480
        // ticks as a piano note.
        drums.Event(0, {0x99, 36, 120})
            .Event(240, {0x89, 36, 0})
            .Event(0, {0x99, 42, 100})
            .Event(240, {0x89, 42, 0});
    }
    piano.End(0);
    drums.End(0);
    auto song = platform::ParseMidiFile(test_midi::File(1, 480, {piano, drums}));
    EXPECT_TRUE(song);
    return std::make_shared<const platform::Sequence>(platform::MakeSequence(*song));
}

TEST(FluidSynth, TheGeneralMidiSoundfontComesFirst) {
    const std::string found = platform::sdl::FindSoundFont();
    ASSERT_FALSE(found.empty()) << "no soundfont in " << platform::sdl::kSoundFontDirectory;
    // The preference can be checked only on a machine that has this file; elsewhere another
    // soundfont is a valid answer.
    if (fs::exists(fs::path(platform::sdl::kSoundFontDirectory) / "default-GM.sf2")) {
        EXPECT_EQ(fs::path(found).filename(), "default-GM.sf2");
    }
    // A folder that exists but holds no soundfont must give an empty string, which callers can
    // tell from a path with empty().
    const auto empty = fs::temp_directory_path() / ("v2_no_soundfont" + std::to_string(::getpid()));
    fs::create_directories(empty);
    EXPECT_EQ(platform::sdl::FindSoundFont(empty.string()), "");
    fs::remove_all(empty);
}

// Linux lists one entry under /proc/self/task for each live thread of the process, so counting
// entries counts threads, the caller included.
int ThreadsOfThisProcess() {
    int n = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

TEST(FluidSynth, TheSoundfontLoadsBesideTheGameOnOneThread) {
    platform::SetSynthFactory(platform::sdl::FluidSynthFactory());
    // A sanitizer's helper thread starts with the first thread a process makes;
    // one made and ended here keeps it out of the count.
    std::thread([] {}).join();
    // The baseline is measured rather than assumed to be 1, because the process may already have
    // other threads running.
    const int before = ThreadsOfThisProcess();
    auto synth = platform::CreateMusicSynth(44100);
    ASSERT_NE(synth, nullptr) << "made at once, loading on";
    int most = before;
    // Polls for at least 20000 × 0.5 ms = 10 seconds before giving up. Sampling this often lets
    // the highest count catch threads that live only briefly during the load.
    for (int i = 0; i < 20000 && !synth->Ready(); ++i) {
        most = std::max(most, ThreadsOfThisProcess());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(synth->Ready());
    EXPECT_LE(most, before + 1) << "the loader alone, no team of threads beside it";
    // Room for half a second: 22050 frames at 44100 Hz, with two floats per frame.
    std::vector<float> audio(2 * 22050);
    synth->ProgramChange(0, 0);
    synth->NoteOn(0, 60, 110);
    synth->Render(audio.data(), 22050);
    EXPECT_GT(test_support::RmsOfSamples(audio, 0, audio.size()), 0.001) << "it plays";
    synth.reset();
    platform::SetSynthFactory({});
}

TEST(FluidSynth, RendersASongAndFallsSilentAtOnceWhenStopped) {
    auto synth = platform::sdl::CreateFluidSynth(platform::sdl::FindSoundFont(), 44100);
    ASSERT_NE(synth, nullptr);
    platform::Sequencer sequencer;
    sequencer.Start(Song(), platform::kRepeatForever);
    // Three seconds of stereo. Frames are counted in frame, while the vector is indexed in
    // samples, hence the factor 2 in the offsets below.
    std::vector<float> audio(2 * 44100 * 3);
    constexpr int kBuffer = 512;
    int frame = 0;
    // Runs whole buffers only: 215 × 512 = 110080 frames fit under the limit of 110250, so the
    // stop comes at about 2.5 seconds, half a second into the repeat.
    for (; frame + kBuffer <= 44100 * 2 + 22050; frame += kBuffer) {
        sequencer.Render(*synth, audio.data() + 2 * frame, kBuffer);
    }
    EXPECT_GT(test_support::RmsOfSamples(audio, 0, 2 * 22050), 0.01);
    EXPECT_GT(test_support::RmsOfSamples(audio, 2 * 44100, 2 * (44100 + 22050)), 0.01);
    // The song is two seconds long, so frame 88200 is where the first pass ends; sound after it
    // proves that the sequencer started again.
    EXPECT_GT(test_support::RmsOfSamples(audio, 2 * 88200, 2 * frame), 0.01) << "the second pass sounds too";
    sequencer.Stop();
    const int stoppedAt = frame;
    // The sequencer must keep rendering after Stop, since the tail to be measured exists only if
    // the synth is still asked for samples. This adds 43 buffers and ends at frame 132096.
    for (; frame + kBuffer <= 44100 * 3; frame += kBuffer) {
        sequencer.Render(*synth, audio.data() + 2 * frame, kBuffer);
    }
    // What the output hears: from the next device buffer on, every sample
    // rounds to silence in 16 bits, the reverb's echo included.
    float loudest = 0.0f;
    // Skips the first buffer after the stop, which may still fade out, and ends at the last
    // rendered frame, because the rest of the vector was never written.
    for (int i = 2 * (stoppedAt + kBuffer); i < 2 * frame; ++i) {
        loudest = std::max(loudest, std::fabs(audio[static_cast<std::size_t>(i)]));
    }
    // A float sample of 1.0 stands for 32768 in 16 bits, so a scaled peak below 0.5 rounds to
    // zero.
    EXPECT_LT(loudest * 32768.0f, 0.5f) << "no note and no echo rings on";
}

// A short organ note, which stops dead when let go, still rings on in the room.
TEST(FluidSynth, NotesRingOnInTheRoom) {
    auto synth = platform::sdl::CreateFluidSynth(platform::sdl::FindSoundFont(), 44100);
    ASSERT_NE(synth, nullptr);
    // Program numbers in MIDI messages count from zero. An organ suits this test because its sound
    // does not die away by itself, so what remains after the release comes from the reverb.
    synth->ProgramChange(0, 16);
    // Controller 91 is the channel's reverb send, here 90 out of 127; it is set before the note so
    // that the whole note feeds the reverb.
    synth->ControlChange(0, 91, 90);
    std::vector<float> audio(2 * 44100);
    synth->NoteOn(0, 67, 110);
    // The note is held for 4410 frames, a tenth of a second, and the second call renders the
    // remaining nine tenths after the release.
    synth->Render(audio.data(), 4410);
    synth->NoteOff(0, 67);
    synth->Render(audio.data() + 2 * 4410, 44100 - 4410);
    const double note = test_support::RmsOfSamples(audio, 2 * 2000, 2 * 4410);
    // The release is at frame 4410, so 13230 is 0.2 seconds and 22050 is 0.4 seconds later.
    const double echo = test_support::RmsOfSamples(audio, 2 * 13230, 2 * 22050); // 0.2 to 0.4 s after
    std::printf("note %.5f, echo %.5f (%.1f dB under)\n", note, echo, 20 * std::log10(note / echo));
    // The two bounds put the echo between about 10 dB (a third) and 50 dB (a three-hundredth)
    // under the note.
    EXPECT_GT(echo, note / 300) << "no room around the note";
    EXPECT_LT(echo, note / 3) << "the room drowns the note";
}

// The game's own songs, as the asset generator writes them into the run folder.
TEST(FluidSynth, EveryGeneratedSongSounds) {
    // One synth serves the whole list, so the soundfont is loaded once rather than per song.
    auto synth = platform::sdl::CreateFluidSynth(platform::sdl::FindSoundFont(), 48000);
    ASSERT_NE(synth, nullptr);
    for (const char* name : {"MUSIC/test.mid", "MUSIC/Pilot.mid", "MUSIC/skymusic.mid", "MUSIC/guitar.mid",
                             "MUSIC/skymusic2.mid"}) {
        SCOPED_TRACE(name);
        auto song = platform::LoadMidiFile(name);
        ASSERT_TRUE(song);
        const auto sequence = std::make_shared<const platform::Sequence>(platform::MakeSequence(*song));
        // The song must outlast the two seconds rendered below, so the measurement covers its
        // first pass and not a repeat.
        EXPECT_GT(sequence->lengthMicros, 2'000'000u);
        platform::Sequencer sequencer;
        sequencer.Start(sequence, platform::kRepeatForever);
        std::vector<float> audio(2 * 48000 * 2);
        // 96000 frames divide evenly into 96 buffers of 1000, so the vector is filled exactly.
        for (int frame = 0; frame < 48000 * 2; frame += 1000) {
            sequencer.Render(*synth, audio.data() + 2 * frame, 1000);
        }
        EXPECT_GT(test_support::RmsOfSamples(audio, 0, audio.size()), 0.01);
    }
}

TEST(FluidSynth, ItsMessagesGoToTheDebuggerChannel) {
    std::string captured;
    // The sink holds a reference to a local string, so it has to be removed before the test
    // returns.
    platform::SetDebugOutputSink([&](std::string_view text) { captured += text; });
    EXPECT_EQ(platform::sdl::CreateFluidSynth("/no/such/font.sf2", 44100), nullptr);
    platform::SetDebugOutputSink({});
    EXPECT_NE(captured.find("fluidsynth: "), std::string::npos);
}

// A soundfont with nothing but its header: FluidSynth's loader gives up and
// the library it tries next logs a "CRITICAL **" line through GLib.
TEST(FluidSynth, ACorruptSoundfontIsOneLineOfProblemsAndNothingOnStandardError) {
    const auto font = fs::temp_directory_path() / ("v2_corrupt" + std::to_string(::getpid()) + ".sf2");
    {
        const unsigned char bytes[] = {'R', 'I', 'F', 'F', 26, 0, 0, 0, 's', 'f', 'b', 'k',
                                       'L', 'I', 'S', 'T', 16, 0, 0, 0, 'I', 'N', 'F', 'O',
                                       'i', 'f', 'i', 'l', 4,  0, 0, 0, 2,   0,   1,   0};
        // The stream is a temporary: it is destroyed at the end of this statement, which flushes
        // and closes the file before the synth opens it.
        std::ofstream(font, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::vector<std::string> said;
    platform::SetProblemSink([&said](std::string_view line) { said.emplace_back(line); });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::sdl::CreateFluidSynth(font.string(), 44100), nullptr);
    // GoogleTest redirects the stderr file descriptor itself, so lines written by C libraries are
    // caught too. This call ends the redirection.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    platform::SetProblemSink({});
    fs::remove(font);
    EXPECT_EQ(errors, "");
    // Must be an ASSERT, because the checks below index said[0].
    ASSERT_EQ(said.size(), 1u);
    // A search backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with this text.
    EXPECT_EQ(said[0].rfind("the soundfont " + font.string() + " cannot be loaded: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("; the music plays silent"), std::string::npos) << said[0];
}

TEST(FluidSynth, WithoutASoundfontTheGameSaysItPlaysSilent) {
    const auto empty = fs::temp_directory_path() / ("v2_no_soundfont_said" + std::to_string(::getpid()));
    fs::create_directories(empty);
    std::vector<std::string> said;
    platform::SetProblemSink([&said](std::string_view line) { said.emplace_back(line); });
    // The factory is called directly with a sample rate, so its result and its messages are there
    // as soon as it returns, with no loader thread to wait for.
    EXPECT_EQ(platform::sdl::FluidSynthFactory(empty.string())(44100), nullptr);
    platform::SetProblemSink({});
    fs::remove_all(empty);
    // Comparing whole vectors fixes the wording, the order and the number of messages at once.
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  "there is no soundfont (.sf2) in " + empty.string(),
                  "the game plays silent: without a soundfont it starts neither music nor sound effects",
              }));
}

TEST(FluidSynth, ThePerformanceCannotStartWithoutASoundfont) {
    platform::VirtualClock clock;
    platform::SetClockSource(&clock);
    platform::headless::InstallAudio({});
    const auto empty =
        fs::temp_directory_path() / ("v2_no_soundfont_performance" + std::to_string(::getpid()));
    fs::create_directories(empty);
    ASSERT_GE(platform::CoInitialize(nullptr), 0);
    platform::IDirectMusicPerformance* performance = nullptr;
    ASSERT_EQ(platform::CoCreateInstance(platform::CLSID_DirectMusicPerformance, nullptr,
                                         platform::CLSCTX_INPROC, platform::IID_IDirectMusicPerformance,
                                         &performance),
              platform::S_OK);
    // Init is tried twice on the same performance with different factories: the first failure must
    // leave the object fit for a second attempt.
    platform::SetSynthFactory(platform::sdl::FluidSynthFactory(empty.string()));
    EXPECT_EQ(performance->Init(nullptr, nullptr, nullptr), platform::E_FAIL);
    platform::SetSynthFactory(platform::sdl::FluidSynthFactory());
    EXPECT_EQ(performance->Init(nullptr, nullptr, nullptr), platform::S_OK);
    performance->Release();
    platform::SetSynthFactory({});
    platform::CoUninitialize();
    platform::headless::UninstallAudio();
    platform::SetClockSource(nullptr);
    fs::remove_all(empty);
}

// The whole way to the output, as the game plays: a generated song with its
// reverb sends, through the performance, FluidSynth and the mixer. A stop is
// silent from the next device buffer on.
TEST(FluidSynth, AStoppedSongIsSilentWithinOneBufferRoomAndAll) {
    const fs::path music = fs::path(VELMORA2_RUN_DIR) / "MUSIC";
    if (!fs::exists(music / "skymusic.mid")) {
        GTEST_SKIP() << "the generated songs are not in " << music;
    }
    platform::VirtualClock clock;
    platform::SetClockSource(&clock);
    // The buffer size matters to the result: the 512 frames skipped after the stop are one of
    // these buffers.
    platform::headless::InstallAudio({.sampleRate = 44100, .bufferFrames = 512});
    platform::SetSynthFactory(platform::sdl::FluidSynthFactory());
    ASSERT_GE(platform::CoInitialize(nullptr), 0);
    platform::IDirectMusicLoader* loader = nullptr;
    platform::IDirectMusicPerformance* performance = nullptr;
    platform::IDirectMusicSegment* song = nullptr;
    ASSERT_EQ(platform::CoCreateInstance(platform::CLSID_DirectMusicLoader, nullptr, platform::CLSCTX_INPROC,
                                         platform::IID_IDirectMusicLoader, &loader),
              platform::S_OK);
    std::wstring wideDir;
    // Widens byte by byte. Going through unsigned char keeps bytes above 127 positive; a plain
    // signed char would be sign-extended into a wrong wide character.
    for (unsigned char c : music.string()) {
        wideDir.push_back(static_cast<wchar_t>(c));
    }
    ASSERT_EQ(loader->SetSearchDirectory(platform::GUID_DirectMusicAllTypes, wideDir.c_str(), false),
              platform::S_OK);
    platform::DMUS_OBJECTDESC d;
    // validData tells the loader which fields of the descriptor are filled in, here the class and
    // the file name.
    d.validData = platform::DMUS_OBJ_CLASS | platform::DMUS_OBJ_FILENAME;
    d.guidClass = platform::CLSID_DirectMusicSegment;
    std::wcscpy(d.fileName, L"skymusic.mid");
    ASSERT_EQ(loader->GetObject(&d, platform::IID_IDirectMusicSegment, &song), platform::S_OK);
    song->SetRepeats(platform::kRepeatForever);
    ASSERT_EQ(platform::CoCreateInstance(platform::CLSID_DirectMusicPerformance, nullptr,
                                         platform::CLSCTX_INPROC, platform::IID_IDirectMusicPerformance,
                                         &performance),
              platform::S_OK);
    ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), platform::S_OK);
    ASSERT_EQ(performance->AddPort(nullptr), platform::S_OK);
    ASSERT_EQ(performance->PlaySegment(song, platform::DMUS_SEGF_BEAT, 0, nullptr), platform::S_OK);
    // The soundfont loads on a thread of its own; the song waits for it.
    for (int i = 0; i < 200 && test_support::RmsOfSamples(platform::headless::RenderedAudio(), 0,
                                                          platform::headless::RenderedAudio().size()) < 100.0;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        clock.AdvanceMilliseconds(100);
        platform::headless::RenderAudioUntilNow();
    }
    clock.AdvanceMilliseconds(4000);
    platform::headless::RenderAudioUntilNow();
    // Taken after rendering has caught up with the clock, so it marks the exact frame at which
    // Stop is called.
    const std::size_t stoppedAt = platform::headless::RenderedFrames();
    performance->Stop(nullptr, nullptr, 0, 0);
    clock.AdvanceMilliseconds(1500);
    platform::headless::RenderAudioUntilNow();
    const auto& audio = platform::headless::RenderedAudio();
    const std::size_t captured = audio.size() / 2;
    // RenderedFrames counts from the start, while the captured audio may hold just the latest
    // part. The difference is what was dropped from the front: with 500000 rendered and 400000
    // held, a stop at 450000 lies at index 350000.
    const std::size_t capturedStop = stoppedAt - (platform::headless::RenderedFrames() - captured);
    EXPECT_GT(test_support::RmsOfFrames(audio, capturedStop - 22050, capturedStop), 300.0)
        << "the song played";
    int loudest = 0;
    // Starts one 512-frame device buffer after the stop, times two for stereo, and runs through
    // the rest of the 1.5 seconds rendered since.
    for (std::size_t i = 2 * (capturedStop + 512); i < audio.size(); ++i) {
        loudest = std::max(loudest, std::abs(static_cast<int>(audio[i])));
    }
    // These samples are already integers, so silence can be demanded as exact zero.
    EXPECT_EQ(loudest, 0) << "a note or the room's echo rings on after the stop";
    performance->CloseDown();
    performance->Release();
    song->Release();
    loader->Release();
    platform::CoUninitialize();
    platform::SetSynthFactory({});
    platform::headless::UninstallAudio();
    // The clock is a local object, so the platform has to let go of it before the test returns.
    platform::SetClockSource(nullptr);
}

// The game thread switches and stops songs while SDL's audio thread renders
// them through FluidSynth: a race here crashes or garbles the output.
TEST(FluidSynth, SongsSwitchSafelyWhileTheAudioThreadRenders) {
    const auto dir = fs::temp_directory_path() / ("v2_fluid_stress" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto output = dir / "out.raw";
    // SDL's disk driver writes the samples to a file instead of a sound card. Both variables must
    // be set before the device is created, or SDL would not see them.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    test_midi::Write(dir / "a.mid", test_midi::Melody(4, 60, 0));
    test_midi::Write(dir / "b.mid", test_midi::Melody(4, 67, 40));
    const auto device = platform::sdl::CreateAudioDevice();
    platform::SetAudioDevice(device.get());
    platform::SetSynthFactory(platform::sdl::FluidSynthFactory());

    ASSERT_GE(platform::CoInitialize(nullptr), 0);
    platform::IDirectMusicLoader* loader = nullptr;
    platform::IDirectMusicPerformance* performance = nullptr;
    platform::IDirectMusicSegment* songs[2] = {};
    ASSERT_EQ(platform::CoCreateInstance(platform::CLSID_DirectMusicLoader, nullptr, platform::CLSCTX_INPROC,
                                         platform::IID_IDirectMusicLoader, &loader),
              platform::S_OK);
    std::wstring wideDir;
    for (unsigned char c : dir.string()) {
        wideDir.push_back(static_cast<wchar_t>(c));
    }
    ASSERT_EQ(loader->SetSearchDirectory(platform::GUID_DirectMusicAllTypes, wideDir.c_str(), false),
              platform::S_OK);
    const wchar_t* names[2] = {L"a.mid", L"b.mid"};
    for (int i = 0; i < 2; ++i) {
        platform::DMUS_OBJECTDESC d;
        d.validData = platform::DMUS_OBJ_CLASS | platform::DMUS_OBJ_FILENAME;
        d.guidClass = platform::CLSID_DirectMusicSegment;
        std::wcscpy(d.fileName, names[i]);
        ASSERT_EQ(loader->GetObject(&d, platform::IID_IDirectMusicSegment, &songs[i]), platform::S_OK);
        songs[i]->SetRepeats(platform::kRepeatForever);
    }
    ASSERT_EQ(platform::CoCreateInstance(platform::CLSID_DirectMusicPerformance, nullptr,
                                         platform::CLSCTX_INPROC, platform::IID_IDirectMusicPerformance,
                                         &performance),
              platform::S_OK);
    ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), platform::S_OK);
    ASSERT_EQ(performance->AddPort(nullptr), platform::S_OK);
    const std::int32_t volume = 500;
    // The last argument is the size of the value in bytes, which matches std::int32_t.
    performance->SetGlobalParam(platform::GUID_PerfMasterVolume, &volume, 4);
    // Alternates the two songs every 3 ms. On every seventh pass, starting with the first, a Stop
    // comes before the start, so both direct switches and restarts from silence are exercised.
    for (int i = 0; i < 150; ++i) {
        if (i % 7 == 0) {
            performance->Stop(nullptr, nullptr, 0, 0);
        }
        EXPECT_EQ(performance->PlaySegment(songs[i % 2], platform::DMUS_SEGF_BEAT, 0, nullptr),
                  platform::S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Leaves the last song started, b.mid since 149 is odd, time to play undisturbed before the
    // final stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    performance->Stop(nullptr, nullptr, 0, 0);
    performance->CloseDown();
    performance->Release();
    songs[0]->Release();
    songs[1]->Release();
    loader->Release();
    platform::CoUninitialize();
    platform::SetSynthFactory({});
    // The platform was given a bare pointer; it is cleared while the device still exists, since
    // the device is destroyed when the test returns.
    platform::SetAudioDevice(nullptr);

    std::ifstream in(output, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t loud = 0;
    // Reads little-endian 16-bit samples: the bytes 0x34 0x12 give 0x1234, or 4660. The casts to
    // unsigned char stop a low byte such as 0xFF from being sign-extended over the high one, and a
    // lone last byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
        loud += std::abs(sample) > 500 ? 1 : 0;
    }
    EXPECT_GT(loud, 1000u) << "the songs were heard";
    fs::remove_all(dir);
}

} // namespace
