/*
 * Decodes an in-memory Ogg Vorbis stream through stb_vorbis. Open checks the data, opens the stb
 * handle and records rate and length; Seek, Read and Comment then work on that one handle. Seek
 * and Read share its position, so a Read continues where the last one stopped or where Seek put
 * it.
 */
#include "platform/sound/vorbis_decoder.h"

#include <algorithm>
#include <cctype>
#include <utility>

// The decoder is the one public-domain source of stb_vorbis from Debian's
// libstb-dev, compiled here and nowhere else; it is found among the system's
// headers, so its own code is not held to our warnings.
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>

namespace platform {

// Wraps the library's handle so that the header need not know stb_vorbis.
struct VorbisDecoder::Stream {
    stb_vorbis* vorbis;
};

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(EncodedAudio file) {
    // stb_vorbis takes the length as an int, hence the upper bound.
    if (!file || file->empty() || file->size() > 0x7FFFFFFF) {
        return nullptr;
    }
    int error = 0;
    stb_vorbis* vorbis =
        stb_vorbis_open_memory(file->data(), static_cast<int>(file->size()), &error, nullptr);
    if (vorbis == nullptr) {
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const unsigned int frames = stb_vorbis_stream_length_in_samples(vorbis);
    // Read lays out two values per frame, so only stereo passes. A length of 0 means stb_vorbis
    // could not determine it, and Seek needs it as its bound.
    if (info.channels != 2 || info.sample_rate == 0 || frames == 0) {
        stb_vorbis_close(vorbis);
        return nullptr;
    }
    // Moving the shared pointer leaves the bytes where they are, so the address stb_vorbis already
    // holds stays valid as long as file_ does.
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder(std::move(file), new Stream{vorbis}));
    decoder->rate_ = static_cast<int>(info.sample_rate);
    decoder->frames_ = frames;
    return decoder;
}

VorbisDecoder::VorbisDecoder(EncodedAudio file, Stream* stream) : file_(std::move(file)), stream_(stream) {}

VorbisDecoder::~VorbisDecoder() {
    // file_ is released only after this body, so the bytes outlive the handle reading them.
    stb_vorbis_close(stream_->vorbis);
    delete stream_;
}

std::optional<std::string> VorbisDecoder::Comment(const std::string& name) const {
    const stb_vorbis_comment comments = stb_vorbis_get_comment(stream_->vorbis);
    for (int i = 0; i < comments.comment_list_length; ++i) {
        const std::string entry = comments.comment_list[i];
        const auto equals = entry.find('=');
        // The first '=' must sit right after a name of this length: for "title" at index 5. An
        // entry without '=' gives npos and is skipped too; later '=' signs belong to the value.
        if (equals != name.size()) {
            continue;
        }
        const bool same = std::equal(name.begin(), name.end(), entry.begin(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        });
        if (same) {
            return entry.substr(equals + 1);
        }
    }
    return std::nullopt;
}

bool VorbisDecoder::Seek(std::uint64_t frame) {
    if (frame >= frames_) {
        return false;
    }
    // frames_ came from an unsigned int, so a frame below it survives the cast.
    return stb_vorbis_seek(stream_->vorbis, static_cast<unsigned int>(frame)) != 0;
}

int VorbisDecoder::Read(std::int16_t* stereo, int frames) {
    int done = 0;
    while (done < frames) {
        // The room is given in shorts but the result counts frames: with 512 wanted and 200 done,
        // it writes from stereo + 400 with room for 624 shorts.
        const int got = stb_vorbis_get_samples_short_interleaved(stream_->vorbis, 2, stereo + 2 * done,
                                                                 2 * (frames - done));
        if (got <= 0) {
            break;
        }
        done += got;
    }
    return done;
}

} // namespace platform
