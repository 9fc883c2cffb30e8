#pragma once
// The headless desktop: windows that exist only in memory, a keyboard whose
// keys a test or script holds, and an event source that the driver of the run
// (a test, the scenario runner) supplies.
#include <functional>

#include "platform/services/dinput.h"
#include "platform/services/window.h"

namespace platform::headless {

class HeadlessDesktop final : public WindowBackend, public InputBackend {
  public:
    // Called whenever the message loop finds its queue empty; with `wait` the
    // loop blocks until the pump has posted something.
    using Pump = std::function<void(bool wait)>;

    HeadlessDesktop() = default;
    HeadlessDesktop(const HeadlessDesktop&) = delete;
    HeadlessDesktop& operator=(const HeadlessDesktop&) = delete;

    void SetPump(Pump pump) { pump_ = std::move(pump); }
    void SetScreenSize(int width, int height);
    void HoldKey(int keyCode, bool held);
    void ReleaseAllKeys();
    bool MouseIsCaptured() const { return mouseCaptured_; }
    bool CursorIsVisible() const { return cursorVisible_; }
    // The pointer moves over the screen: the window under it, if any, is asked
    // for its cursor; with none, the desktop's own arrow shows.
    void MovePointer();

    int ScreenWidth() override { return width_; }
    int ScreenHeight() override { return height_; }
    bool WindowCreated(WindowHandle window, const char* title) override;
    void WindowDestroyed(WindowHandle window) override;
    void CursorShown(bool shown) override { cursorVisible_ = shown; }
    void PumpEvents(bool wait) override;
    void ReadKeyboard(KeyboardState& keys) override { keys = keys_; }
    void MouseCaptured(WindowHandle, bool captured) override { mouseCaptured_ = captured; }

  private:
    Pump pump_;
    WindowHandle window_ = nullptr; // the newest window, under the pointer when shown
    KeyboardState keys_{};
    int width_ = 800;
    int height_ = 600;
    bool mouseCaptured_ = false;
    bool cursorVisible_ = true;
};

} // namespace platform::headless
