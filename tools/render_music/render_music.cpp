// velmora2-render-music: records every song of a MUSIC folder for the browser
// build. Each song plays through our sequencer into the desktop's synthesiser
// at 48 kHz; the recording keeps the start of the first pass and one steady
// pass to loop, compressed with Opus, and music.json says how they fit.
#include <opusenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/fluid_synth.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/recorded_music.h"
#include "platform/sound/sequencer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
// The synthesiser applies events at the start of its 64-frame blocks. A pass
// a whole number of blocks long starts every pass on the same block grid, so
// the notes of each pass fall exactly as in the one before. The
// pass is made longer than the song's own length by under four milliseconds,
// never shorter, so that every event of the song still falls inside it.
constexpr std::uint64_t kPassGrid = 192; // 64 frames, and micros stay whole
constexpr int kChunkFrames = 1024;
// The first pass and the loop differ most while the pass before still rings
// in. The room's reverb drifts a little from pass to pass, so no two passes
// are the same to the sample: the first pass may go on as the loop once it
// differs from it no more than the next pass does (and always below -60 dB).
// Compared in windows of a tenth of a second.
constexpr double kSameLevel = 1e-3;
constexpr std::uint64_t kWindowFrames = kRate / 10;
// Where one rendering goes over into another (first pass to loop, loop end to
// loop start) the two are crossfaded over this many frames, 50 ms.
constexpr std::uint64_t kFadeFrames = kRate / 20;

std::uint64_t SequencerFrames(std::uint64_t micros) {
    // The sequencer's own rounding, at tempo 1.
    const double framesPerMicro = static_cast<double>(kRate) / 1e6;
    return static_cast<std::uint64_t>(static_cast<double>(micros) * framesPerMicro);
}

// The song with its length moved onto the pass grid.
platform::Sequence OnGrid(const platform::Sequence& song, std::uint64_t* passFrames) {
    const std::uint64_t frames = SequencerFrames(song.lengthMicros);
    const std::uint64_t grid =
        std::max<std::uint64_t>(kPassGrid, (frames + kPassGrid - 1) / kPassGrid * kPassGrid);
    platform::Sequence moved = song;
    moved.lengthMicros = grid * 1'000'000 / kRate;
    while (SequencerFrames(moved.lengthMicros) < grid) {
        ++moved.lengthMicros;
    }
    *passFrames = grid;
    return moved;
}

struct Render {
    std::vector<float> first; // pass 1
    std::vector<float> loop;  // pass 2
    std::vector<float> next;  // pass 3
};

void RenderPasses(platform::Synth& synth, const platform::Sequence& song, std::uint64_t pass, Render* out) {
    platform::Sequencer sequencer;
    sequencer.Start(std::make_shared<const platform::Sequence>(song), platform::kRepeatForever);
    for (auto* part : {&out->first, &out->loop, &out->next}) {
        part->assign(2 * pass, 0.0f);
        for (std::uint64_t done = 0; done < pass;) {
            const int chunk = static_cast<int>(std::min<std::uint64_t>(kChunkFrames, pass - done));
            sequencer.Render(synth, part->data() + 2 * done, chunk);
            done += static_cast<std::uint64_t>(chunk);
        }
    }
}

// The root mean square of a - b over frames [from, to).
double Difference(const std::vector<float>& a, const std::vector<float>& b, std::uint64_t from,
                  std::uint64_t to) {
    double sum = 0.0;
    for (std::uint64_t i = 2 * from; i < 2 * to; ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return to > from ? std::sqrt(sum / static_cast<double>(2 * (to - from))) : 0.0;
}

// Frames from the start after which pass 1 may go on as the loop.
std::uint64_t HeadFrames(const Render& r, std::uint64_t pass) {
    std::uint64_t head = 0;
    for (std::uint64_t from = 0; from < pass; from += kWindowFrames) {
        const std::uint64_t to = std::min(pass, from + kWindowFrames);
        const double drift = Difference(r.loop, r.next, from, to);
        if (Difference(r.first, r.loop, from, to) > std::max(kSameLevel, 2.0 * drift)) {
            head = to;
        }
    }
    return std::min(head + kFadeFrames, pass - std::min(pass, kFadeFrames));
}

// Fades `out` over [end - kFadeFrames, end) from its own samples into `into`'s.
void FadeInto(std::vector<float>& out, const std::vector<float>& into, std::uint64_t end) {
    const std::uint64_t start = end - std::min(end, kFadeFrames);
    for (std::uint64_t f = start; f < end; ++f) {
        const float w = static_cast<float>(f - start + 1) / static_cast<float>(end - start);
        for (std::uint64_t c = 2 * f; c < 2 * f + 2; ++c) {
            out[c] = (1.0f - w) * out[c] + w * into[c];
        }
    }
}

// The recording: pass 1 up to `head`, fading there into the loop, then the
// loop, whose end fades into the end of pass 1: the loop's start follows on
// from pass 1's end, so the loop then follows on from its own end.
std::vector<float> Recording(const Render& r, std::uint64_t head, std::uint64_t pass) {
    std::vector<float> first(r.first.begin(), r.first.begin() + static_cast<std::ptrdiff_t>(2 * head));
    FadeInto(first, r.loop, head);
    std::vector<float> loop = r.loop;
    FadeInto(loop, r.first, pass);
    first.insert(first.end(), loop.begin(), loop.end());
    return first;
}

double Decibels(double level) {
    return 20.0 * std::log10(std::max(level, 1e-15));
}

bool WriteOpus(const fs::path& path, const std::vector<float>& stereo, int bitrate) {
    int error = 0;
    std::unique_ptr<OggOpusComments, decltype(&ope_comments_destroy)> comments(ope_comments_create(),
                                                                               &ope_comments_destroy);
    if (!comments) {
        return false;
    }
    std::unique_ptr<OggOpusEnc, decltype(&ope_encoder_destroy)> encoder(
        ope_encoder_create_file(path.c_str(), comments.get(), kRate, 2, 0, &error), &ope_encoder_destroy);
    if (!encoder || error != OPE_OK) {
        return false;
    }
    ope_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitrate));
    ope_encoder_ctl(encoder.get(), OPUS_SET_COMPLEXITY(10));
    // A fixed stream number instead of a random one: the same songs give the same files.
    ope_encoder_ctl(encoder.get(), OPE_SET_SERIALNO(0x56324D55));
    const int frames = static_cast<int>(stereo.size() / 2);
    return ope_encoder_write_float(encoder.get(), stereo.data(), frames) == OPE_OK &&
           ope_encoder_drain(encoder.get()) == OPE_OK;
}

// One song to record, with the synthesiser it plays through.
struct Job {
    fs::path midi;
    std::unique_ptr<platform::Synth> synth;
    std::string entry;  // its line of music.json
    std::string report; // what it says on the console, or why it failed
    bool done = false;
};

void RecordSong(Job& job, const fs::path& output, int bitrate) {
    const auto midi = platform::LoadMidiFile(job.midi.c_str());
    if (!midi) {
        job.report = job.midi.string() + " is not a song";
        return;
    }
    const platform::Sequence song = platform::MakeSequence(*midi);
    std::uint64_t pass = 0;
    const platform::Sequence gridSong = OnGrid(song, &pass);
    Render render;
    RenderPasses(*job.synth, gridSong, pass, &render);
    const std::uint64_t head = HeadFrames(render, pass);
    const std::string name = job.midi.stem().string();
    const fs::path file = output / (name + ".opus");
    if (!WriteOpus(file, Recording(render, head, pass), bitrate)) {
        job.report = "cannot write " + file.string();
        return;
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(platform::web::SongKey(song)));
    job.entry = "  {\"file\": \"" + name + ".opus\", \"key\": \"" + key +
                "\", \"head\": " + std::to_string(head) + ", \"loop\": " + std::to_string(pass) + "}";
    // How far the next pass strays from the loop: the room's drift.
    char line[200];
    std::snprintf(line, sizeof line, "%s: pass %.3f s (song %.3f s), head %.3f s, passes drift %.0f dB",
                  name.c_str(), static_cast<double>(pass) / kRate,
                  static_cast<double>(song.lengthMicros) / 1e6, static_cast<double>(head) / kRate,
                  Decibels(Difference(render.loop, render.next, 0, pass)));
    job.report = line;
    job.done = true;
}

int Usage() {
    std::fputs(
        "usage: velmora2-render-music MUSIC_FOLDER OUT_FOLDER [BITRATE]\n"
        "  records every .mid of MUSIC_FOLDER as OUT_FOLDER/NAME.opus and writes OUT_FOLDER/music.json\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        return Usage();
    }
    const fs::path input = argv[1];
    const fs::path output = argv[2];
    const int bitrate = argc == 4 ? std::atoi(argv[3]) : 96000;
    if (bitrate < 16000 || bitrate > 256000) {
        return Usage();
    }
    const std::string soundFont = platform::sdl::FindSoundFont();
    if (soundFont.empty()) {
        std::fprintf(stderr, "velmora2-render-music: no soundfont in %s\n",
                     platform::sdl::kSoundFontDirectory);
        return 1;
    }
    std::vector<fs::path> songs;
    std::error_code ec;
    for (fs::directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".mid") {
            songs.push_back(it->path());
        }
    }
    if (ec || songs.empty()) {
        std::fprintf(stderr, "velmora2-render-music: no songs in %s\n", input.c_str());
        return 1;
    }
    std::sort(songs.begin(), songs.end());
    fs::create_directories(output, ec);

    // The synthesisers are made one after the other, the songs recorded side by side.
    std::vector<Job> jobs(songs.size());
    for (std::size_t n = 0; n < songs.size(); ++n) {
        jobs[n].midi = songs[n];
        jobs[n].synth = platform::sdl::CreateFluidSynth(soundFont, kRate);
        if (!jobs[n].synth) {
            std::fprintf(stderr, "velmora2-render-music: the synthesiser does not start\n");
            return 1;
        }
    }
    {
        std::vector<std::jthread> threads;
        for (auto& job : jobs) {
            threads.emplace_back([&job, &output, bitrate] { RecordSong(job, output, bitrate); });
        }
    }
    std::string manifest = "{\"rate\": " + std::to_string(kRate) + ", \"songs\": [\n";
    for (std::size_t n = 0; n < jobs.size(); ++n) {
        if (!jobs[n].done) {
            std::fprintf(stderr, "velmora2-render-music: %s\n", jobs[n].report.c_str());
            return 1;
        }
        std::printf("%s\n", jobs[n].report.c_str());
        manifest += jobs[n].entry + (n + 1 < jobs.size() ? ",\n" : "\n");
    }
    manifest += "]}\n";
    std::ofstream(output / "music.json") << manifest;
    return 0;
}
