#include "platform/windows/windows_display.h"

#include <cstdint>
#include <vector>

#include "platform/pixels/frame_convert.h"
#include "platform/windows/windows_desktop.h"

#include <windows.h>

#include <mmsystem.h>

namespace platform::windows {

namespace {

// CreateWaitableTimerExW's flag for a timer that keeps to well under a
// millisecond (Windows 10 1803 and later); older systems refuse it.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// Waits until points of the performance counter: a high-resolution waitable
// timer takes it to within a millisecond, a short spin the rest of the way.
class FramePacer {
  public:
    FramePacer() {
        ::QueryPerformanceFrequency(&frequency_);
        timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
        if (timer_ == nullptr) {
            // Older systems: an ordinary timer, with the system's tick at 1 ms.
            timer_ = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
            ::timeBeginPeriod(1);
            coarse_ = true;
        }
    }
    ~FramePacer() {
        if (timer_ != nullptr) {
            ::CloseHandle(timer_);
        }
        if (coarse_) {
            ::timeEndPeriod(1);
        }
    }
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    void SetRefreshRate(int hz) { period_ = frequency_.QuadPart / (hz >= 24 && hz <= 500 ? hz : 60); }

    // Just after a picture went out: waits for the next refresh. The next one
    // counts from this one, so late wake-ups do not add up; a whole period late
    // counts from now.
    void Pace() {
        const std::int64_t now = Now();
        if (next_ == 0 || now - next_ > period_) {
            next_ = now + period_;
        }
        const std::int64_t early = frequency_.QuadPart / 1000;
        if (next_ - now > early && timer_ != nullptr) {
            LARGE_INTEGER due;
            due.QuadPart = -((next_ - now - early) * 10'000'000 / frequency_.QuadPart);
            if (::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
                ::WaitForSingleObject(timer_, INFINITE);
            }
        }
        while (Now() < next_) {
            ::YieldProcessor();
        }
        next_ += period_;
    }

  private:
    std::int64_t Now() const {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        return now.QuadPart;
    }
    LARGE_INTEGER frequency_{};
    HANDLE timer_ = nullptr;
    bool coarse_ = false;
    std::int64_t period_ = 0;
    std::int64_t next_ = 0;
};

class Display;
Display* shown = nullptr;

class Display final : public DisplayOutput {
  public:
    Display() { pacer_.SetRefreshRate(60); }
    ~Display() override { Close(); }

    HResult Open(std::int32_t width, std::int32_t height) override {
        if (width <= 0 || height <= 0) {
            return DDERR_INVALIDPARAMS;
        }
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
        changes_.Forget();
        info_ = {};
        info_.bmiHeader.biSize = sizeof info_.bmiHeader;
        info_.bmiHeader.biWidth = width;
        info_.bmiHeader.biHeight = -height; // top-down, as the frame
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = 32;
        info_.bmiHeader.biCompression = BI_RGB;
        if (HDC screen = ::GetDC(nullptr)) {
            pacer_.SetRefreshRate(::GetDeviceCaps(screen, VREFRESH));
            ::ReleaseDC(nullptr, screen);
        }
        shown = this;
        SetRepaint([] {
            if (shown != nullptr) {
                shown->Draw(true);
            }
        });
        return DD_OK;
    }

    void Present(const Frame& frame) override {
        if (frame.width != width_ || frame.height != height_) {
            return;
        }
        for (const auto& band : changes_.Update(frame)) {
            for (std::int32_t y = band.top; y < band.bottom; ++y) {
                Rgb565ToTrueColourRow(pixels_.data() + static_cast<std::size_t>(y) * width_,
                                      frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride,
                                      static_cast<std::size_t>(width_), TargetLayout::Xrgb8888);
            }
        }
        Draw(false);
        pacer_.Pace();
    }

    void Close() override {
        if (shown == this) {
            SetRepaint(nullptr);
            shown = nullptr;
        }
        width_ = height_ = 0;
    }

    // The whole picture into the window's client area; the bars only when
    // the window's size changed or Windows asks for all of it again.
    void Draw(bool everything) {
        HWND hwnd = static_cast<HWND>(DesktopWindow());
        RECT client;
        if (hwnd == nullptr || width_ == 0 || !::GetClientRect(hwnd, &client) || client.right <= 0 ||
            client.bottom <= 0) {
            return;
        }
        HDC dc = ::GetDC(hwnd);
        if (dc == nullptr) {
            return;
        }
        const Rect place = FitRect(width_, height_, client.right, client.bottom);
        if (everything || client.right != clientWidth_ || client.bottom != clientHeight_) {
            clientWidth_ = client.right;
            clientHeight_ = client.bottom;
            HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
            const RECT bars[4] = {{0, 0, client.right, place.top},
                                  {0, place.bottom, client.right, client.bottom},
                                  {0, place.top, place.left, place.bottom},
                                  {place.right, place.top, client.right, place.bottom}};
            for (const RECT& bar : bars) {
                if (bar.right > bar.left && bar.bottom > bar.top) {
                    ::FillRect(dc, &bar, black);
                }
            }
        }
        ::SetStretchBltMode(dc, COLORONCOLOR); // nearest pixel, as the other displays
        ::StretchDIBits(dc, place.left, place.top, place.right - place.left, place.bottom - place.top, 0, 0,
                        width_, height_, pixels_.data(), &info_, DIB_RGB_COLORS, SRCCOPY);
        ::ReleaseDC(hwnd, dc);
    }

  private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint32_t> pixels_;
    FrameChanges changes_;
    BITMAPINFO info_{};
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    FramePacer pacer_;
};

} // namespace

std::unique_ptr<DisplayOutput> CreateDisplay() {
    return std::make_unique<Display>();
}

} // namespace platform::windows
