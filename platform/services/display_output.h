#pragma once
// Where a flipped picture goes: the headless machine's memory or the SDL
// window. The display object opens the output when the game sets its display
// mode, shows every flipped front buffer on it and closes it when released.
#include <cstdint>

#include "platform/pixels/frame.h"
#include "platform/support/result.h"

namespace platform {

class DisplayOutput {
  public:
    virtual ~DisplayOutput() = default;
    // The display mode was set; DD_OK or the failure SetDisplayMode reports.
    virtual HResult Open(std::int32_t width, std::int32_t height) = 0;
    // Shows a picture; returns when the output is ready for the next one.
    virtual void Present(const Frame& frame) = 0;
    virtual void Close() = 0;
};

// nullptr restores the built-in output, which shows nothing anywhere.
void SetDisplayOutput(DisplayOutput* output);
DisplayOutput& CurrentDisplayOutput();

} // namespace platform
