/*
 * Keeps the state of a pretend screen, keyboard and cursor, and passes the wait for events to the
 * pump its driver supplies.
 */
#include "platform/headless/headless_desktop.h"

#include <cstdio>
#include <cstdlib>

namespace platform::headless {

void HeadlessDesktop::SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void HeadlessDesktop::HoldKey(int keyCode, bool held) {
    // Codes outside the 256-entry table are ignored.
    if (keyCode >= 0 && keyCode < 256) {
        // DirectInput marks a pressed key by the high bit, 0x80.
        keys_[static_cast<std::size_t>(keyCode)] = held ? 0x80 : 0x00;
    }
}

void HeadlessDesktop::ReleaseAllKeys() {
    keys_.fill(0);
}

bool HeadlessDesktop::WindowCreated(WindowHandle window, const char*) {
    window_ = window;
    return true;
}

void HeadlessDesktop::WindowDestroyed(WindowHandle window) {
    // The end of an older window leaves the newest one tracked.
    if (window == window_) {
        window_ = nullptr;
        cursorVisible_ = true;
    }
}

void HeadlessDesktop::MovePointer() {
    if (window_ != nullptr && GetWindowFacts(window_).visible) {
        // The window's answer to this message decides the cursor.
        SendMessageA(window_, WM_SETCURSOR, 0, 0);
    } else {
        cursorVisible_ = true;
    }
}

void HeadlessDesktop::PumpEvents(bool wait) {
    if (pump_) {
        pump_(wait);
        // With a pump set, the abort below is never reached.
        return;
    }
    if (wait) {
        // Nothing can ever arrive: waiting would hang the run for good.
        std::fputs("headless desktop: the program waits for a message and nothing drives the run\n", stderr);
        std::abort();
    }
}

} // namespace platform::headless
