#pragma once
// WASAPI in shared mode, event-driven: the default render endpoint at its
// own mix rate, fed from the shared mixer on a thread of its own.
#include <memory>
#include <mutex>

namespace platform::windows {

class WasapiStream {
  public:
    WasapiStream();
    ~WasapiStream();
    WasapiStream(const WasapiStream&) = delete;
    WasapiStream& operator=(const WasapiStream&) = delete;

    // Renders under `lock`; false when no endpoint opens in a format we feed.
    bool Open(std::recursive_mutex& lock, int* sampleRate, int* bufferFrames);
    void Close();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace platform::windows
