#include "tools/render_music/song_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/sdl/fluid_synth.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/recorded_music.h"

namespace render_music {

namespace {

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
// Compared in windows of a tenth of a second. Where one rendering goes over
// into another (first pass to loop, loop end to loop start) the two are
// crossfaded over 50 ms.
constexpr double kSameLevel = 1e-3;

std::uint64_t SequencerFrames(std::uint64_t micros, int rate) {
    // The sequencer's own rounding, at tempo 1.
    const double framesPerMicro = static_cast<double>(rate) / 1e6;
    return static_cast<std::uint64_t>(static_cast<double>(micros) * framesPerMicro);
}

// The song with its length moved onto the pass grid.
platform::Sequence OnGrid(const platform::Sequence& song, int rate, std::uint64_t* passFrames) {
    const std::uint64_t frames = SequencerFrames(song.lengthMicros, rate);
    const std::uint64_t grid =
        std::max<std::uint64_t>(kPassGrid, (frames + kPassGrid - 1) / kPassGrid * kPassGrid);
    platform::Sequence moved = song;
    moved.lengthMicros = grid * 1'000'000 / static_cast<std::uint64_t>(rate);
    while (SequencerFrames(moved.lengthMicros, rate) < grid) {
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
std::uint64_t HeadFrames(const Render& r, std::uint64_t pass, std::uint64_t windowFrames,
                         std::uint64_t fadeFrames) {
    std::uint64_t head = 0;
    for (std::uint64_t from = 0; from < pass; from += windowFrames) {
        const std::uint64_t to = std::min(pass, from + windowFrames);
        const double drift = Difference(r.loop, r.next, from, to);
        if (Difference(r.first, r.loop, from, to) > std::max(kSameLevel, 2.0 * drift)) {
            head = to;
        }
    }
    return std::min(head + fadeFrames, pass - std::min(pass, fadeFrames));
}

// Fades `out` over [end - kFadeFrames, end) from its own samples into `into`'s.
void FadeInto(std::vector<float>& out, const std::vector<float>& into, std::uint64_t end,
              std::uint64_t fadeFrames) {
    const std::uint64_t start = end - std::min(end, fadeFrames);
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
std::vector<float> Recording(const Render& r, std::uint64_t head, std::uint64_t pass,
                             std::uint64_t fadeFrames) {
    std::vector<float> first(r.first.begin(), r.first.begin() + static_cast<std::ptrdiff_t>(2 * head));
    FadeInto(first, r.loop, head, fadeFrames);
    std::vector<float> loop = r.loop;
    FadeInto(loop, r.first, pass, fadeFrames);
    first.insert(first.end(), loop.begin(), loop.end());
    return first;
}

double Decibels(double level) {
    return 20.0 * std::log10(std::max(level, 1e-15));
}

} // namespace

SongRender RenderSong(platform::Synth& synth, const platform::Sequence& song) {
    const int rate = synth.SampleRate();
    std::uint64_t pass = 0;
    const platform::Sequence gridSong = OnGrid(song, rate, &pass);
    Render render;
    RenderPasses(synth, gridSong, pass, &render);
    const auto fade = static_cast<std::uint64_t>(rate / 20);
    SongRender out;
    out.headFrames = HeadFrames(render, pass, static_cast<std::uint64_t>(rate / 10), fade);
    out.loopFrames = pass;
    out.stereo = Recording(render, out.headFrames, pass, fade);
    out.driftDecibels = Decibels(Difference(render.loop, render.next, 0, pass));
    return out;
}

std::vector<RecordedSong> RecordFolder(const std::string& folder, const std::string& soundFont, int rate,
                                       std::string* error) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".mid") {
            files.push_back(it->path());
        }
    }
    if (ec || files.empty()) {
        *error = "no songs in " + folder;
        return {};
    }
    std::sort(files.begin(), files.end());
    std::vector<RecordedSong> songs(files.size());
    std::vector<platform::Sequence> sequences;
    std::vector<std::unique_ptr<platform::Synth>> synths;
    for (std::size_t n = 0; n < files.size(); ++n) {
        const auto midi = platform::LoadMidiFile(files[n].c_str());
        if (!midi) {
            *error = files[n].string() + " is not a song";
            return {};
        }
        sequences.push_back(platform::MakeSequence(*midi));
        songs[n].name = files[n].stem().string();
        songs[n].key = platform::web::SongKey(sequences.back());
        songs[n].songSeconds = static_cast<double>(sequences.back().lengthMicros) / 1e6;
        // The synthesisers are made one after the other, the songs recorded side by side.
        synths.push_back(platform::sdl::CreateFluidSynth(soundFont, rate));
        if (!synths.back()) {
            *error = "the synthesiser does not start with " + soundFont;
            return {};
        }
    }
    {
        std::vector<std::jthread> threads;
        for (std::size_t n = 0; n < files.size(); ++n) {
            threads.emplace_back([&, n] { songs[n].render = RenderSong(*synths[n], sequences[n]); });
        }
    }
    return songs;
}

std::string Describe(const RecordedSong& song, int rate) {
    char line[200];
    std::snprintf(line, sizeof line, "%s: pass %.3f s (song %.3f s), head %.3f s, passes drift %.0f dB",
                  song.name.c_str(), static_cast<double>(song.render.loopFrames) / rate, song.songSeconds,
                  static_cast<double>(song.render.headFrames) / rate, song.render.driftDecibels);
    return line;
}

} // namespace render_music
