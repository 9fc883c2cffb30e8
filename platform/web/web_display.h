#pragma once
// The display in the page: each flipped 800 x 600 RGB565 picture is turned
// into RGBA and put on the canvas at the page's next animation frame, so the
// game runs one frame per frame the browser shows. Only the pixels that
// changed since the picture before are turned and put, as bands of rows and
// the columns they changed in; the page reads them straight from the game's
// memory. The page scales the canvas to fit with its aspect kept.
#include <cstdint>
#include <vector>

#include "platform/pixels/frame_convert.h"
#include "platform/services/display_output.h"

namespace platform::web {

// RGB565 to the canvas's RGBA bytes (read as one little-endian word), opaque,
// each channel widened as the screenshots widen it.
std::uint32_t Rgb565ToCanvas(std::uint16_t pixel);

class WebDisplay final : public DisplayOutput {
  public:
    HResult Open(std::int32_t width, std::int32_t height) override;
    void Present(const Frame& frame) override;
    void Close() override;

  private:
    std::vector<std::uint32_t> rgba_; // the picture the canvas shows
    FrameChanges changes_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

} // namespace platform::web
