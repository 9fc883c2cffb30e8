#pragma once
// The headless display: every flipped picture lands in memory, where a test
// or the scenario runner reads it back or saves it as a PNG.
#include <cstdint>
#include <vector>

#include "platform/services/display_output.h"

namespace platform::headless {

class HeadlessDisplay final : public DisplayOutput {
  public:
    HResult Open(std::int32_t width, std::int32_t height) override;
    void Present(const Frame& frame) override;
    void Close() override { open_ = false; }

    bool IsOpen() const { return open_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Pictures flipped since the display was installed.
    std::uint64_t FramesShown() const { return framesShown_; }
    // The picture on the screen, RGB565; black before the first flip.
    const std::vector<std::uint16_t>& FrontBuffer() const { return front_; }
    std::uint16_t PixelAt(std::int32_t x, std::int32_t y) const;
    // Writes the screen as an 8-bit RGB PNG; false when the file cannot be written.
    bool WriteScreenshotPng(const char* path) const;

  private:
    std::vector<std::uint16_t> front_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint64_t framesShown_ = 0;
    bool open_ = false;
};

// For a test of the picture services alone: a fresh headless display
// installed as the display output, then removed again.
HeadlessDisplay& InstallDisplay();
void UninstallDisplay();

} // namespace platform::headless
