#include "platform/web/web_desktop.h"

#include <emscripten.h>

#include <array>
#include <memory>

#include "platform/services/dinput.h"
#include "platform/services/window.h"
#include "platform/web/web_audio.h"

namespace platform::web {

namespace {

// What the page tells: [kind, a, b]. Kind 1: a key went down (a: its virtual
// key, b: 1 for an auto-repeat); 2: the tab was focused or shown (a = 1), lost
// the focus (a = 0, b = 0) or was hidden (b = 1).
EM_JS(int, page_take_event, (int* out), {
    const e = Module.page.takeEvent();
    if (!e)
        return 0;
    HEAP32[out >> 2] = e[1];
    HEAP32[(out >> 2) + 1] = e[2];
    return e[0];
});

// Returns when the page has something for the game, or after `ms`.
EM_ASYNC_JS(void, page_wait_event, (int ms), { await Module.page.waitEvent(ms); });

EM_JS(void, page_read_keys, (std::uint8_t * out), { Module.page.readKeys(HEAPU8.subarray(out, out + 256)); });

EM_JS(void, page_set_title, (const char* title), { Module.page.setTitle(UTF8ToString(title)); });

EM_JS(void, page_show_cursor, (int shown), { Module.page.showCursor(shown != 0); });

// Between two looks at the page the sound goes on being mixed.
constexpr int kWaitSliceMs = 20;

class Desktop final : public WebDesktop {
  public:
    bool WindowCreated(WindowHandle window, const char* title) override {
        if (window_ != nullptr) {
            return false; // the page has one canvas
        }
        window_ = window;
        page_set_title(title);
        return true;
    }

    void WindowDestroyed(WindowHandle window) override {
        if (window == window_) {
            window_ = nullptr;
        }
    }

    void CursorShown(bool shown) override { page_show_cursor(shown ? 1 : 0); }

    void PumpEvents(bool wait) override {
        bool posted = TakeEvents();
        while (wait && !posted) {
            PumpAudio();
            page_wait_event(kWaitSliceMs);
            posted = TakeEvents();
        }
    }

    void ReadKeyboard(KeyboardState& keys) override { page_read_keys(keys.data()); }

    void MouseCaptured(WindowHandle, bool captured) override { page_show_cursor(captured ? 0 : 1); }

  private:
    bool TakeEvents() {
        bool posted = false;
        std::array<int, 2> values{};
        for (int kind = page_take_event(values.data()); kind != 0; kind = page_take_event(values.data())) {
            if (window_ != nullptr) {
                posted = Handle(kind, values[0], values[1]) || posted;
            }
        }
        return posted;
    }

    bool Handle(int kind, int a, int b) {
        switch (kind) {
        case 1:
            // Esc acts through the message, auto-repeat included; the game
            // reads its other keys from the keyboard state.
            return PostMessageA(window_, WM_KEYDOWN, static_cast<std::uint64_t>(a), b);
        case 2:
            return Activate(a != 0, b != 0);
        default:
            return false;
        }
    }

    bool Activate(bool active, bool hidden) {
        if (hidden) {
            if (minimised_) {
                return false;
            }
            minimised_ = true;
            SetWindowDesktopState(window_, true, false);
            return PostMessageA(window_, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0);
        }
        if (active) {
            // Shown again or focused: either way the game plays on.
            minimised_ = false;
            SetWindowDesktopState(window_, false, true);
            return PostMessageA(window_, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
        }
        if (minimised_) {
            return false;
        }
        SetWindowDesktopState(window_, false, false);
        return PostMessageA(window_, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 0), 0);
    }

    WindowHandle window_ = nullptr;
    bool minimised_ = false;
};

} // namespace

std::unique_ptr<WebDesktop> CreateDesktop() {
    return std::make_unique<Desktop>();
}

} // namespace platform::web
