#pragma once
// Read-only access to one WAV file, mapped into memory as a whole: its format
// record and samples are found by their chunks, or at the places of the
// canonical 44-byte header.
#include <cstdint>

#include "platform/services/dsound.h"

class WaveFile {
  public:
    WaveFile();
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    bool Open(const char* path);
    // Copies the next n sample bytes; what the file no longer holds is filled
    // with silence. Returns how many came from the file.
    std::uint32_t Read(void* destination, std::uint32_t n);
    std::uint32_t GetSize() const;
    const platform::WaveFormat* GetFormat() const;
    void Reset();
    void Close();

  private:
    const std::uint8_t* view;
    const platform::WaveFormat* format;
    std::uint32_t position;
    std::uint32_t dataSize;
    std::uint32_t dataStart;            // file offset of the first sample
    platform::WaveFormat alignedFormat; // the format record, when it cannot be used in place
};
