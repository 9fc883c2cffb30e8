#pragma once
// The display on the real desktop: the 800 x 600 picture scaled into the
// game's SDL window with its aspect kept and black bars, scaled sharp and
// even (FrameScaler), at most one flip per display refresh. Each flip converts the
// RGB565 frame once, straight into the memory the desktop shows: the window's
// own surface where drawing is done in software anyway, or a streaming
// texture of the accelerated renderer's native format.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/pixels/frame_convert.h"
#include "platform/services/display_output.h"

namespace platform::sdl {

// Works out how long to wait after a present so that presents that come back
// at once (no vsync, or a driver that ignores it) still follow the refresh,
// at exactly its rate.
class FramePacer {
  public:
    // What the pacer waits on: seconds, and a sleep of so many seconds.
    class Clock {
      public:
        virtual ~Clock() = default;
        virtual double Now() = 0;
        virtual void Sleep(double seconds) = 0;
    };

    // `refreshHz` 0 means the display did not say; 60 is assumed.
    void SetRefreshRate(int refreshHz);
    double PeriodSeconds() const { return period_; }
    // Whether presents are meant to wait for the refresh themselves (vsync).
    // Those that come back well within a refresh did not, and are held to it;
    // without vsync every present is. Presents that were meant to wait but
    // come faster than the display can show them (a driver that takes the
    // request and ignores it) are all held from then on.
    void SetPresentsWait(bool wait) { presentsWait_ = wait; }
    // `now` just after a present returned; the seconds to wait before the next.
    double DelayAfterPresent(double now);
    // The wait ended at `now`. The next refresh counts from the one waited
    // for, so late wake-ups do not add up; a wait that ended a whole period
    // late counts from now.
    void Waited(double now);
    // Just after a present returned: waits on `clock` as long as the refresh asks.
    void Pace(Clock& clock);
    // Sleeps until a little before `deadline`, then the rest in one sleep:
    // two wake-ups a wait, and a first one that ends late is made up by the second.
    static void WaitUntil(Clock& clock, double deadline);

  private:
    double period_ = 1.0 / 60.0;
    double last_ = -1.0;
    bool presentsWait_ = true;
    int checkedPresents_ = 0; // since checkStart_
    double checkStart_ = -1.0;
};

enum class PresentPath {
    Automatic,     // the window surface when only software drawing is on offer, else a renderer
    WindowSurface, // converted and scaled by us into the window's surface
    Renderer,      // a streaming texture drawn by SDL's renderer
};

class SdlDisplay final : public DisplayOutput {
  public:
    // The window to draw into; without one, the desktop's window of the main window.
    explicit SdlDisplay(SDL_Window* window = nullptr, PresentPath path = PresentPath::Automatic)
        : window_(window), wanted_(path) {}
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    HResult Open(std::int32_t width, std::int32_t height) override;
    void Present(const Frame& frame) override;
    void Close() override;

    // The path in use while open (never Automatic then).
    PresentPath Path() const { return path_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    std::uint64_t FramesShown() const { return framesShown_; }

  private:
    bool OpenSurface();
    bool OpenRenderer();
    void PresentToSurface(const Frame& frame);
    void PresentToRenderer(const Frame& frame);
    // Makes the texture the frame times the whole number that fits the
    // renderer's output, anew when that changes.
    bool FitTexture();
    // Notes when the desktop needs the whole picture again (the window was
    // uncovered, shown or resized); SDL calls it as it queues each event.
    static int WatchWindow(void* display, SDL_Event* event);

    SDL_Window* window_;
    PresentPath wanted_;
    PresentPath path_ = PresentPath::Automatic;
    SDL_Window* target_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // Window surface path: the surface the scaler was set up for.
    SDL_Surface* surface_ = nullptr;
    void* surfacePixels_ = nullptr;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    int surfacePitch_ = 0;
    bool wholeSurfaceChanged_ = false;
    std::atomic<bool> exposed_{false};
    bool watching_ = false;
    std::vector<SDL_Rect> shown_; // the parts of the window drawn this frame
    // Renderer path.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Uint32 textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
    TargetLayout textureLayout_ = TargetLayout::Xrgb8888;
    int fitWidth_ = 0; // the picture's size on the output the texture was made for
    int fitHeight_ = 0;
    FrameScaler scaler_;
    FrameChanges changes_;
    FramePacer pacer_;
    std::uint64_t framesShown_ = 0;
};

} // namespace platform::sdl
