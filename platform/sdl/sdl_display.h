#pragma once
// The display on the real desktop: the 800 x 600 picture scaled into the
// game's SDL window with its aspect kept and black bars, nearest-pixel
// scaling, one texture update per flip, at most one flip per display refresh.
#include <SDL.h>

#include <cstdint>

#include "platform/display_output.h"

namespace platform::sdl {

// Works out how long to wait after a present so that presents that come back
// at once (no vsync, or a driver that ignores it) still follow the refresh.
class FramePacer {
  public:
    // `refreshHz` 0 means the display did not say; 60 is assumed.
    void SetRefreshRate(int refreshHz);
    double PeriodSeconds() const { return period_; }
    // `now` just after a present returned; the seconds to wait before the next.
    double DelayAfterPresent(double now);
    // The present that follows the wait begins at `now`.
    void Waited(double now) { last_ = now; }

  private:
    double period_ = 1.0 / 60.0;
    double last_ = -1.0;
};

class SdlDisplay final : public DisplayOutput {
  public:
    // The window to draw into; without one, the desktop's window of the main window.
    explicit SdlDisplay(SDL_Window* window = nullptr) : window_(window) {}
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    HResult Open(std::int32_t width, std::int32_t height) override;
    void Present(const Frame& frame) override;
    void Close() override;

    SDL_Renderer* Renderer() const { return renderer_; }
    std::uint64_t FramesShown() const { return framesShown_; }

  private:
    SDL_Window* window_;
    SDL_Window* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    FramePacer pacer_;
    std::uint64_t framesShown_ = 0;
};

// Installs the SDL display as the display output (drawing into DesktopWindow()).
void InstallDisplay();
void UninstallDisplay();

} // namespace platform::sdl
