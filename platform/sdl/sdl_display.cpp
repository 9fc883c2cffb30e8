#include "platform/sdl/sdl_display.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/sdl/sdl_desktop.h"
#include "platform/sdl/sdl_gpu_probe.h"

namespace platform::sdl {

namespace {
double NowSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Presents that come back in less than this share of a refresh did not wait for it.
constexpr double kUnpacedShare = 0.75;
// Presents meant to wait for the refresh are counted in runs of this many; a
// run that took less than this share of its refreshes did not wait. A display
// whose rate is given rounded to whole hertz is still well above it.
constexpr int kCheckedPresents = 120;
constexpr double kFastestWaitedShare = 0.99;
// Seconds of a wait left for a second sleep, in case the first ends late.
constexpr double kSleepMargin = 0.001;

class SdlClock final : public FramePacer::Clock {
  public:
    double Now() override { return NowSeconds(); }
    // A sleep to the microsecond: on Linux it ends within a few tens of
    // microseconds of the time asked.
    void Sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};
} // namespace

void FramePacer::SetRefreshRate(int refreshHz) {
    period_ = 1.0 / (refreshHz > 0 ? refreshHz : 60);
}

double FramePacer::DelayAfterPresent(double now) {
    if (presentsWait_) {
        // Presents that wait for the refresh never come faster than it.
        if (checkStart_ < 0.0) {
            checkStart_ = now;
        } else if (++checkedPresents_ == kCheckedPresents) {
            presentsWait_ = now - checkStart_ >= kCheckedPresents * period_ * kFastestWaitedShare;
            checkStart_ = now;
            checkedPresents_ = 0;
        }
    }
    if (last_ < 0.0 || now - last_ >= period_ * (presentsWait_ ? kUnpacedShare : 1.0)) {
        last_ = now;
        return 0.0;
    }
    return last_ + period_ - now;
}

void FramePacer::Waited(double now) {
    const double slot = last_ + period_;
    last_ = now - slot < period_ ? slot : now;
}

void FramePacer::Pace(Clock& clock) {
    const double now = clock.Now();
    const double delay = DelayAfterPresent(now);
    if (delay > 0.0) {
        WaitUntil(clock, now + delay);
        Waited(clock.Now());
    }
}

void FramePacer::WaitUntil(Clock& clock, double deadline) {
    for (double left = deadline - clock.Now(); left > 0.0; left = deadline - clock.Now()) {
        clock.Sleep(left > kSleepMargin ? left - kSleepMargin : left);
    }
}

SdlDisplay::~SdlDisplay() {
    Close();
}

namespace {

bool LayoutOf(Uint32 format, TargetLayout* layout) {
    switch (format) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888:
        *layout = TargetLayout::Xrgb8888;
        return true;
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_ABGR8888:
        *layout = TargetLayout::Xbgr8888;
        return true;
    case SDL_PIXELFORMAT_RGB565:
        *layout = TargetLayout::Rgb565;
        return true;
    default:
        return false;
    }
}

} // namespace

HResult SdlDisplay::Open(std::int32_t width, std::int32_t height) {
    Close();
    target_ = window_ ? window_ : DesktopWindow();
    if (target_ == nullptr || width <= 0 || height <= 0) {
        target_ = nullptr;
        return DDERR_GENERIC;
    }
    width_ = width;
    height_ = height;
    // A renderer the player asked SDL for by name is theirs to have.
    const bool surfaceFirst =
        wanted_ == PresentPath::WindowSurface ||
        (wanted_ == PresentPath::Automatic && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
         OnlySoftwareDrawing(target_));
    if (!(surfaceFirst && OpenSurface()) && !OpenRenderer()) {
        Close();
        return DDERR_GENERIC;
    }
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(target_);
    pacer_ = FramePacer{};
    pacer_.SetRefreshRate(index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 ? mode.refresh_rate : 0);
    SDL_RendererInfo info;
    pacer_.SetPresentsWait(path_ == PresentPath::Renderer && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0);
    SDL_ShowCursor(SDL_DISABLE);
    return DD_OK;
}

bool SdlDisplay::OpenSurface() {
    // The window's own memory, shared with the X server where it can be,
    // rather than a texture of a software OpenGL standing in for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(target_);
    TargetLayout layout;
    if (surface == nullptr || !LayoutOf(surface->format->format, &layout)) {
        return false;
    }
    path_ = PresentPath::WindowSurface;
    surface_ = nullptr;
    shown_.reserve(static_cast<std::size_t>(height_));
    exposed_ = false;
    SDL_AddEventWatch(&SdlDisplay::WatchWindow, this);
    watching_ = true;
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(target_);
    return true;
}

int SdlDisplay::WatchWindow(void* display, SDL_Event* event) {
    auto* self = static_cast<SdlDisplay*>(display);
    if (event->type == SDL_WINDOWEVENT && self->target_ != nullptr &&
        event->window.windowID == SDL_GetWindowID(self->target_)) {
        switch (event->window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            self->exposed_ = true;
            break;
        default:
            break;
        }
    }
    return 1;
}

bool SdlDisplay::OpenRenderer() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer_ = SDL_CreateRenderer(target_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(target_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        return false;
    }
    // The first of the renderer's own formats that the conversion writes, so
    // neither SDL nor the driver converts the frame again.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    TargetLayout layout = TargetLayout::Xrgb8888;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            if (LayoutOf(info.texture_formats[i], &layout)) {
                format = info.texture_formats[i];
                break;
            }
        }
    }
    LayoutOf(format, &layout);
    SDL_RenderSetLogicalSize(renderer_, width_, height_);
    textureFormat_ = format;
    textureLayout_ = layout;
    if (!FitTexture()) {
        return false;
    }
    path_ = PresentPath::Renderer;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlDisplay::Present(const Frame& frame) {
    if (path_ == PresentPath::Automatic || frame.pixels == nullptr || frame.width != width_ ||
        frame.height != height_) {
        return;
    }
    if (path_ == PresentPath::WindowSurface) {
        PresentToSurface(frame);
    } else {
        PresentToRenderer(frame);
    }
    ++framesShown_;
    SdlClock clock;
    pacer_.Pace(clock);
}

void SdlDisplay::PresentToSurface(const Frame& frame) {
    // The surface is made anew whenever the window changes size.
    SDL_Surface* surface = SDL_GetWindowSurface(target_);
    if (surface == nullptr) {
        return;
    }
    // Uncovered, shown again or resized: the surface may be new memory at the
    // old address, so everything is drawn again, bars included.
    const bool exposed = exposed_.exchange(false);
    if (exposed || surface != surface_ || surface->pixels != surfacePixels_ || surface->w != surfaceWidth_ ||
        surface->h != surfaceHeight_ || surface->pitch != surfacePitch_) {
        TargetLayout layout;
        if (!LayoutOf(surface->format->format, &layout)) {
            return;
        }
        surface_ = surface;
        surfacePixels_ = surface->pixels;
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        surfacePitch_ = surface->pitch;
        scaler_.Configure(width_, height_, FitRect(width_, height_, surface->w, surface->h), layout);
        // The bars stay black from here on: only the picture is drawn again.
        SDL_FillRect(surface, nullptr, 0);
        changes_.Forget();
        wholeSurfaceChanged_ = true;
    }
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0) {
        return;
    }
    // The surface keeps the last picture: only the rows that changed are drawn.
    shown_.clear();
    for (const auto& band : changes_.Update(frame)) {
        const Rect r = scaler_.DrawRows(frame.pixels, frame.stride, band.top, band.bottom, surface->pixels,
                                        surface->pitch);
        if (r.bottom > r.top) {
            shown_.push_back(SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
        }
    }
    if (locked) {
        SDL_UnlockSurface(surface);
    }
    if (wholeSurfaceChanged_) {
        wholeSurfaceChanged_ = false;
        SDL_UpdateWindowSurface(target_);
    } else if (!shown_.empty()) {
        SDL_UpdateWindowSurfaceRects(target_, shown_.data(), static_cast<int>(shown_.size()));
    }
}

bool SdlDisplay::FitTexture() {
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) {
        outputWidth = width_;
        outputHeight = height_;
    }
    const Rect fit = FitRect(width_, height_, outputWidth, outputHeight);
    const int fitWidth = fit.right - fit.left;
    const int fitHeight = fit.bottom - fit.top;
    if (texture_ != nullptr && fitWidth == fitWidth_ && fitHeight == fitHeight_) {
        return true;
    }
    // The frame goes up by the largest whole number that fits with nearest
    // pixels, here; the renderer takes it smoothly the rest of the way, so
    // every frame pixel covers the same area of the screen.
    const int whole = std::max(1, std::min(fitWidth / width_, fitHeight / height_));
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    texture_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, width_ * whole,
                                 height_ * whole);
    if (texture_ == nullptr) {
        fitWidth_ = fitHeight_ = 0;
        return false;
    }
    fitWidth_ = fitWidth;
    fitHeight_ = fitHeight;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    const bool exact = fitWidth == width_ * whole && fitHeight == height_ * whole;
    SDL_SetTextureScaleMode(texture_, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    scaler_.Configure(width_, height_, Rect{0, 0, width_ * whole, height_ * whole}, textureLayout_);
    changes_.Forget();
    return true;
}

void SdlDisplay::PresentToRenderer(const Frame& frame) {
    // A resized window or another screen may want another whole number.
    if (!FitTexture()) {
        return;
    }
    // The rows from the first changed one to the last, in one update: a
    // locked texture need not hold its old pixels, so no row in between is left out.
    const auto bands = changes_.Update(frame);
    if (!bands.empty()) {
        const int top = bands.front().top;
        const int bottom = bands.back().bottom;
        const Rect shown = scaler_.RowsShowing(top, bottom);
        const SDL_Rect rows{shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) {
            changes_.Forget();
            return;
        }
        scaler_.DrawRows(frame.pixels, frame.stride, top, bottom, pixels, pitch, shown.top);
        SDL_UnlockTexture(texture_);
    }
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlDisplay::Close() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    fitWidth_ = fitHeight_ = 0;
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (watching_) {
        SDL_DelEventWatch(&SdlDisplay::WatchWindow, this);
        watching_ = false;
    }
    path_ = PresentPath::Automatic;
    changes_.Forget();
    surface_ = nullptr;
    surfacePixels_ = nullptr;
    scaler_ = FrameScaler{};
    target_ = nullptr;
}

} // namespace platform::sdl
