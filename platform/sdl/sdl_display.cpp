#include "platform/sdl/sdl_display.h"

#include <memory>

#include "platform/sdl/sdl_desktop.h"

namespace platform::sdl {

namespace {
double NowSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

std::unique_ptr<SdlDisplay>& Installed() {
    static std::unique_ptr<SdlDisplay> display;
    return display;
}

// Presents that come back in less than this share of a refresh did not wait for it.
constexpr double kUnpacedShare = 0.75;
} // namespace

void FramePacer::SetRefreshRate(int refreshHz) {
    period_ = 1.0 / (refreshHz > 0 ? refreshHz : 60);
}

double FramePacer::DelayAfterPresent(double now) {
    if (last_ < 0.0 || now - last_ >= period_ * kUnpacedShare) {
        last_ = now;
        return 0.0;
    }
    return last_ + period_ - now;
}

SdlDisplay::~SdlDisplay() {
    Close();
}

HResult SdlDisplay::Open(std::int32_t width, std::int32_t height) {
    Close();
    target_ = window_ ? window_ : DesktopWindow();
    if (target_ == nullptr) {
        return DDERR_GENERIC;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer_ = SDL_CreateRenderer(target_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(target_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        return DDERR_GENERIC;
    }
    SDL_RenderSetLogicalSize(renderer_, width, height);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) {
        Close();
        return DDERR_GENERIC;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(target_);
    pacer_ = FramePacer{};
    pacer_.SetRefreshRate(index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 ? mode.refresh_rate : 0);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return DD_OK;
}

void SdlDisplay::Present(const Frame& frame) {
    if (texture_ == nullptr) {
        return;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.pixels,
                      frame.stride * static_cast<int>(sizeof(std::uint16_t)));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    ++framesShown_;
    const double delay = pacer_.DelayAfterPresent(NowSeconds());
    if (delay > 0.0) {
        SDL_Delay(static_cast<Uint32>(delay * 1000.0));
        pacer_.Waited(NowSeconds());
    }
}

void SdlDisplay::Close() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    target_ = nullptr;
}

void InstallDisplay() {
    Installed() = std::make_unique<SdlDisplay>();
    SetDisplayOutput(Installed().get());
}

void UninstallDisplay() {
    SetDisplayOutput(nullptr);
    Installed().reset();
}

} // namespace platform::sdl
