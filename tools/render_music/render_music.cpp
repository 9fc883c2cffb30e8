// velmora2-render-music: records every song of a MUSIC folder for the browser
// build. Each song plays through our sequencer into FluidSynth with the
// FluidR3 set at 48 kHz; the recording keeps the start of the first pass and one steady
// pass to loop, compressed with Opus, and music.json says how they fit.
#include <opusenc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tools/render_music/song_render.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;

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
    std::string error;
    const auto songs = render_music::RecordFolder(input, render_music::kRecordingSoundFont, kRate, &error);
    if (songs.empty()) {
        std::fprintf(stderr, "velmora2-render-music: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(output, ec);
    std::string manifest = "{\"rate\": " + std::to_string(kRate) + ", \"songs\": [\n";
    for (std::size_t n = 0; n < songs.size(); ++n) {
        const auto& song = songs[n];
        const fs::path file = output / (song.name + ".opus");
        if (!WriteOpus(file, song.render.stereo, bitrate)) {
            std::fprintf(stderr, "velmora2-render-music: cannot write %s\n", file.c_str());
            return 1;
        }
        char key[17];
        std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(song.key));
        std::printf("%s\n", render_music::Describe(song, kRate).c_str());
        manifest += "  {\"file\": \"" + song.name + ".opus\", \"key\": \"" + key +
                    "\", \"head\": " + std::to_string(song.render.headFrames) +
                    ", \"loop\": " + std::to_string(song.render.loopFrames) + "}" +
                    (n + 1 < songs.size() ? ",\n" : "\n");
    }
    manifest += "]}\n";
    std::ofstream(output / "music.json") << manifest;
    return 0;
}
