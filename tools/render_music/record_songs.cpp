// velmora2-record-songs: records every song of a MUSIC folder beside its MIDI
// file, as NAME.ogg, for the desktop and Windows builds. Each song plays
// through our sequencer into FluidSynth with the larger General MIDI set at
// the desktop's 44.1 kHz; the recording keeps the start of the first pass
// and one steady pass to loop, compressed with Vorbis, and says in its
// comments which song it holds and where the loop starts.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound/song_recordings.h"
#include "tools/render_music/song_render.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
// Vorbis quality 0.5, about 160 kbit/s for these songs: no audible loss.
constexpr float kQuality = 0.5f;
constexpr int kSerial = 0x56324D55; // fixed, so the same songs give the same files
constexpr int kBlock = 1024;

// Frees the encoder's parts in the reverse order of their making.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool started = false;
    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        if (started) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

void WritePages(ogg_stream_state& stream, std::ofstream& out, bool flush) {
    ogg_page page;
    while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
}

bool WriteVorbis(const fs::path& path, const render_music::RecordedSong& song) {
    Encoder e;
    if (vorbis_encode_init_vbr(&e.info, 2, kRate, kQuality) != 0) {
        return false;
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(song.key));
    vorbis_comment_add_tag(&e.comment, platform::kSongKeyComment, key);
    vorbis_comment_add_tag(&e.comment, platform::kHeadComment,
                           std::to_string(song.render.headFrames).c_str());
    vorbis_comment_add_tag(&e.comment, platform::kLoopComment,
                           std::to_string(song.render.loopFrames).c_str());
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.stream, kSerial);
    e.started = true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &id, &comments, &codebooks);
    ogg_stream_packetin(&e.stream, &id);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &codebooks);
    WritePages(e.stream, out, true);

    const std::vector<float>& stereo = song.render.stereo;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t done = 0; done <= frames;) {
        const int chunk = static_cast<int>(std::min<std::size_t>(kBlock, frames - done));
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&e.dsp, chunk);
            for (int i = 0; i < chunk; ++i) {
                buffer[0][i] = stereo[2 * (done + static_cast<std::size_t>(i))];
                buffer[1][i] = stereo[2 * (done + static_cast<std::size_t>(i)) + 1];
            }
        }
        // A chunk of none says the stream ends; the last page's position then
        // gives its exact length, so the loop stays whole.
        vorbis_analysis_wrote(&e.dsp, chunk);
        while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
            vorbis_analysis(&e.block, nullptr);
            vorbis_bitrate_addblock(&e.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
                ogg_stream_packetin(&e.stream, &packet);
                WritePages(e.stream, out, false);
            }
        }
        if (chunk == 0) {
            break;
        }
        done += static_cast<std::size_t>(chunk);
    }
    WritePages(e.stream, out, true);
    return static_cast<bool>(out);
}

double RmsDecibels(const std::vector<float>& stereo, std::size_t fromFrame) {
    double sum = 0.0;
    for (std::size_t i = 2 * fromFrame; i < stereo.size(); ++i) {
        sum += static_cast<double>(stereo[i]) * stereo[i];
    }
    const double count = static_cast<double>(stereo.size() - 2 * fromFrame);
    return 10.0 * std::log10(std::max(sum / std::max(count, 1.0), 1e-30));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: velmora2-record-songs MUSIC_FOLDER [SOUNDFONT]\n"
                   "  records every NAME.mid of MUSIC_FOLDER as MUSIC_FOLDER/NAME.ogg\n",
                   stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string soundFont = argc == 3 ? argv[2] : render_music::kRecordingSoundFont;
    std::string error;
    const auto songs = render_music::RecordFolder(folder, soundFont, kRate, &error);
    if (songs.empty()) {
        std::fprintf(stderr, "velmora2-record-songs: %s\n", error.c_str());
        return 1;
    }
    for (const auto& song : songs) {
        const fs::path file = fs::path(folder) / (song.name + ".ogg");
        if (!WriteVorbis(file, song)) {
            std::fprintf(stderr, "velmora2-record-songs: cannot write %s\n", file.c_str());
            return 1;
        }
        // The loop is the song as it sounds pass after pass.
        std::printf("%s, loop %.1f dB RMS\n", render_music::Describe(song, kRate).c_str(),
                    RmsDecibels(song.render.stereo, song.render.headFrames));
    }
    return 0;
}
