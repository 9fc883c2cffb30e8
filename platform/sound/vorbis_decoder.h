#pragma once
// Reads an Ogg Vorbis recording held in memory, a piece at a time: the songs
// recorded at build time stay compressed and are decoded as they play.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using EncodedAudio = std::shared_ptr<const std::vector<unsigned char>>;

class VorbisDecoder {
  public:
    // nullptr when `file` is no stereo Ogg Vorbis stream.
    static std::unique_ptr<VorbisDecoder> Open(EncodedAudio file);
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    int SampleRate() const { return rate_; }
    std::uint64_t Frames() const { return frames_; }
    // The value of the comment "NAME=value" (the name in any case), if any.
    std::optional<std::string> Comment(const std::string& name) const;

    // The next frame read is `frame`, exactly; false past the end.
    bool Seek(std::uint64_t frame);
    // Writes up to `frames` frames of interleaved stereo and returns how many;
    // fewer only at the end.
    int Read(std::int16_t* stereo, int frames);

  private:
    struct Stream;
    VorbisDecoder(EncodedAudio file, Stream* stream);

    EncodedAudio file_; // the decoder reads it in place
    Stream* stream_;
    int rate_ = 0;
    std::uint64_t frames_ = 0;
};

} // namespace platform
