// The platform's headers come before <windows.h>: its macros (WM_KEYDOWN,
// MB_OK, ...) would otherwise rewrite the platform's own names. Below it the
// Windows names mean the same numbers, and every Win32 call is written ::Name
// so that it never finds the platform's function of that name.
#include "platform/windows/windows_desktop.h"

#include <array>
#include <cstdio>

#include "platform/services/dinput.h"
#include "platform/services/window.h"
#include "platform/windows/xinput_pads.h"

#include <windows.h>

namespace platform::windows {

namespace {

constexpr wchar_t kClassName[] = L"Velmora2Window";
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// Called on WM_PAINT to draw the picture again; null until SetRepaint is given a function.
void (*repaintDisplay)() = nullptr;

class Desktop;
// The one open desktop. A window procedure is a plain function with no object of its own, so it
// finds the desktop here.
Desktop* desktop = nullptr;

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

std::wstring Wide(const char* cp1251) {
    std::wstring out;
    for (const char* p = cp1251; p && *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        // The titles are ASCII; anything else becomes a question mark rather than mojibake.
        out.push_back(b < 0x80 ? static_cast<wchar_t>(b) : L'?');
    }
    return out;
}

// Joins the game's window to a real one. Win32 messages reach Handle, which records keys in held_
// and tapped_ and posts what the game must hear to the platform's own queue; PumpEvents drives
// that and ReadKeyboard hands the keys over. window_ is the game's handle and hwnd_ the system's,
// and Handle works only while both are set.
class Desktop final : public WindowsDesktop {
  public:
    // Until the window exists, fullScreen_ only holds the wish; WindowCreated carries it out.
    Desktop(HINSTANCE instance, bool windowed) : instance_(instance), fullScreen_(!windowed) {
        desktop = this;
    }
    // The window goes before its class, since a class with a live window cannot be unregistered.
    ~Desktop() override {
        if (hwnd_ != nullptr) {
            ::DestroyWindow(hwnd_);
        }
        ::UnregisterClassW(kClassName, instance_);
        desktop = nullptr;
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    int ScreenWidth() override { return ::GetSystemMetrics(SM_CXSCREEN); }
    int ScreenHeight() override { return ::GetSystemMetrics(SM_CYSCREEN); }

    bool WindowCreated(WindowHandle window, const char* title) override {
        if (hwnd_ != nullptr) {
            return false; // the game has one window
        }
        // The wanted client area; the adjusting grows it by the frame and title bar so that 800 x
        // 600 is left inside.
        RECT rect{0, 0, kWidth, kHeight};
        ::AdjustWindowRectEx(&rect, kWindowStyle, FALSE, 0);
        window_ = window;
        // Messages sent during this call find hwnd_ still null, so Handle leaves them to the
        // default procedure.
        hwnd_ = ::CreateWindowExW(0, kClassName, Wide(title).c_str(), kWindowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                  nullptr, instance_, nullptr);
        if (hwnd_ == nullptr) {
            std::fprintf(stderr, "velmora2: cannot open a window (error %lu)\n", ::GetLastError());
            window_ = nullptr;
            return false;
        }
        if (fullScreen_) {
            // The toggle goes to full screen only from the windowed state, so the flag is lowered
            // first. If the monitor cannot be read, the window simply stays windowed.
            fullScreen_ = false;
            ToggleFullScreen();
        }
        return true;
    }

    void WindowShown(WindowHandle window, int showCommand) override {
        if (window != window_ || hwnd_ == nullptr) {
            return;
        }
        // Anything but SW_HIDE shows the window as it is and brings it forward; the exact command
        // is not passed on.
        if (showCommand == SW_HIDE) {
            ::ShowWindow(hwnd_, SW_HIDE);
        } else {
            ::ShowWindow(hwnd_, SW_SHOW);
            ::SetForegroundWindow(hwnd_);
        }
    }

    void WindowDestroyed(WindowHandle window) override {
        if (window != window_ || hwnd_ == nullptr) {
            return;
        }
        ::ClipCursor(nullptr);
        // Both handles are cleared first, so the messages sent while the window is destroyed no
        // longer reach the game.
        HWND gone = hwnd_;
        hwnd_ = nullptr;
        window_ = nullptr;
        ::DestroyWindow(gone);
    }

    void CursorShown(bool shown) override {
        cursorShown_ = shown;
        UpdateCursor();
    }

    // With wait, returns only once something has been posted to the game, from a message or a
    // controller; without it, handles what is queued and returns at once.
    void PumpEvents(bool wait) override {
        bool posted = false;
        MSG msg;
        while (wait && !posted) {
            pads_.Poll();
            posted = PostPadBack();
            if (posted) {
                break;
            }
            // Windows delivers sent messages (a restore's WM_SIZE among them)
            // inside the wait and the peeks, not only through dispatching:
            // whatever they post counts too.
            posted_ = false;
            // Controllers have no messages: look at them again now and then.
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            posted = posted_;
        }
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        pads_.Poll();
        PostPadBack();
    }

    void ReadKeyboard(KeyboardState& keys) override {
        keys.fill(0);
        for (std::size_t code = 0; code < held_.size(); ++code) {
            // A tap between two reads still counts once.
            const bool down = held_[code] || tapped_[code];
            // If Alt is let go before Enter, Enter's auto-repeat arrives as plain key-downs. This
            // keeps them out of the key state until Enter is released.
            const bool chord = altEnterHeld_ && (code == DIK_RETURN || code == DIK_NUMPADENTER);
            if (down && !chord && code < keys.size()) {
                keys[code] = 0x80;
            }
        }
        // A tap is reported by one read only; a key still down stays in held_.
        tapped_.fill(false);
        pads_.AddHeldKeys(keys);
    }

    void MouseCaptured(WindowHandle, bool captured) override {
        mouseWanted_ = captured;
        UpdateCursor();
    }

    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (hwnd != hwnd_ || window_ == nullptr) {
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        switch (message) {
        case WM_CLOSE:
            // The game decides what closing means. Returning 0 keeps Windows from destroying the
            // window itself.
            Post(WM_CLOSE, 0, 0);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // Bit 30 says the key was down already, bit 29 that Alt is held. Without the repeat
            // check, holding Alt+Enter would flip the screen back and forth.
            const bool repeat = (lParam & (1 << 30)) != 0;
            if (wParam == VK_RETURN && (lParam & (1 << 29)) != 0) {
                if (!repeat) {
                    altEnterHeld_ = true;
                    ToggleFullScreen();
                }
                return 0;
            }
            Key(lParam, true);
            if (message == WM_KEYDOWN) {
                // Esc acts through the message, auto-repeat included; the game
                // reads its other keys from the keyboard state.
                Post(WM_KEYDOWN, wParam, repeat ? 1 : 0);
            }
            // System keys go on to the default procedure, which is what makes Alt+F4 send a close.
            return message == WM_KEYDOWN ? 0 : ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wParam == VK_RETURN) {
                altEnterHeld_ = false;
            }
            Key(lParam, false);
            return 0;
        case WM_SYSCHAR:
            return 0; // no beep for Alt+Enter
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command for itself, so they are masked off
            // before comparing.
            if ((wParam & 0xFFF0) == SC_KEYMENU) {
                return 0; // Alt alone opens no menu: the window has none
            }
            break;
        case WM_SETCURSOR:
            // Over the frame the default procedure chooses the pointer, such as the sizing arrows.
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(HidesPointer() ? nullptr : ::LoadCursorW(nullptr, IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            // Sent straight to the game instead of through Post, so this does not itself end a
            // waiting PumpEvents.
            platform::SendMessageA(window_, WM_SETCURSOR, 0, 0);
            return 0;
        case WM_SIZE:
            // minimised_ lets only the change through: one inactive message going down, one active
            // message coming back, and none for ordinary resizes.
            if (wParam == SIZE_MINIMIZED && !minimised_) {
                minimised_ = true;
                // Key releases go to another window once this one loses the keyboard, so held keys
                // would otherwise stay down.
                held_.fill(false);
                SetWindowDesktopState(window_, true, false);
                // The low word says inactive and the high word minimised.
                Post(WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0);
            } else if (wParam != SIZE_MINIMIZED && minimised_) {
                minimised_ = false;
                SetWindowDesktopState(window_, false, true);
                Post(WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
            }
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_ACTIVATE:
            // While minimised the size messages speak for the window.
            if (HIWORD(wParam) == 0 && !minimised_) {
                const bool active = LOWORD(wParam) != WA_INACTIVE;
                if (!active) {
                    held_.fill(false);
                }
                SetWindowDesktopState(window_, false, active);
                Post(WM_ACTIVATE, MakeWParam(active ? WA_ACTIVE : WA_INACTIVE, 0), 0);
                UpdateCursor();
            }
            return 0;
        case WM_ERASEBKGND:
            return 1; // the display paints every pixel, bars included
        case WM_PAINT: {
            // Begin and end mark the window as painted; without them Windows would keep sending
            // WM_PAINT.
            PAINTSTRUCT paint;
            ::BeginPaint(hwnd, &paint);
            ::EndPaint(hwnd, &paint);
            if (repaintDisplay != nullptr) {
                repaintDisplay();
            }
            return 0;
        }
        default:
            break;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND Native() const { return hwnd_; }

  private:
    void Post(UINT message, WPARAM wParam, LPARAM lParam) {
        // The call stands left of the || so that it is made even when posted_ is already true. The
        // flag stays up until PumpEvents lowers it.
        posted_ = platform::PostMessageA(window_, message, wParam, lParam) || posted_;
    }

    // The controller's back press reaches the game as a first, non-repeated Esc. True only when
    // the message was posted.
    bool PostPadBack() {
        if (!pads_.BackPressed() || window_ == nullptr) {
            return false;
        }
        return platform::PostMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
    }

    // The scan code is DirectInput's key code; extended keys have bit 7 set.
    void Key(LPARAM lParam, bool down) {
        // The right arrow has scan code 0x4D and the extended bit, giving 0xCD. The result is at
        // most 0xFF, which fits the 256 entries.
        const auto scan = static_cast<std::size_t>((lParam >> 16) & 0x7F) | ((lParam & (1 << 24)) ? 0x80 : 0);
        held_[scan] = down;
        if (down) {
            // Stays set after the release, until the next ReadKeyboard.
            tapped_[scan] = true;
        }
    }

    bool HidesPointer() const { return fullScreen_ && (mouseWanted_ || !cursorShown_); }

    // In full screen the game keeps the pointer to itself; in a window it is
    // free to leave.
    void UpdateCursor() {
        if (hwnd_ == nullptr) {
            return;
        }
        RECT client;
        // The pointer is confined only while this window is in front; in any other case the
        // confinement is lifted, so the pointer is not trapped when the player switches away.
        if (mouseWanted_ && fullScreen_ && ::GetForegroundWindow() == hwnd_ &&
            ::GetClientRect(hwnd_, &client)) {
            // ClipCursor takes screen coordinates, so the client corners are mapped to the screen.
            POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
            ::MapWindowPoints(hwnd_, nullptr, corners, 2);
            RECT clip{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            ::ClipCursor(&clip);
        } else {
            ::ClipCursor(nullptr);
        }
        POINT at;
        // WM_SETCURSOR comes with mouse movement, so a pointer at rest is changed here, and only
        // when it is over this window.
        if (::GetCursorPos(&at) && ::WindowFromPoint(at) == hwnd_) {
            ::SetCursor(HidesPointer() ? nullptr : ::LoadCursorW(nullptr, IDC_ARROW));
        }
    }

    // Alt+Enter: a borderless window over the whole monitor, and back to the
    // window as it was.
    void ToggleFullScreen() {
        if (!fullScreen_) {
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            // The place is saved before the style and size change, as the way back restores it. On
            // failure nothing has been changed yet.
            if (!::GetWindowRect(hwnd_, &windowedRect_) ||
                !::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
                return;
            }
            // The whole monitor, taskbar included: one spanning 1920 to 3840 gives left 1920 and
            // width 1920. The new style replaces all the old bits, so visibility is carried over,
            // and SWP_FRAMECHANGED makes Windows apply the new frame.
            const RECT& r = monitor.rcMonitor;
            ::SetWindowLongPtrW(
                hwnd_, GWL_STYLE,
                static_cast<LONG_PTR>(WS_POPUP | (::IsWindowVisible(hwnd_) ? WS_VISIBLE : 0)));
            ::SetWindowPos(hwnd_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
            fullScreen_ = true;
        } else {
            ::SetWindowLongPtrW(
                hwnd_, GWL_STYLE,
                static_cast<LONG_PTR>(kWindowStyle | (::IsWindowVisible(hwnd_) ? WS_VISIBLE : 0)));
            const RECT& r = windowedRect_;
            ::SetWindowPos(hwnd_, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
            fullScreen_ = false;
        }
        // Comes after fullScreen_ has its new value, which decides both the confinement and
        // whether the pointer is hidden.
        UpdateCursor();
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }

    HINSTANCE instance_;
    bool fullScreen_;
    RECT windowedRect_{100, 100, 100 + kWidth, 100 + kHeight};
    HWND hwnd_ = nullptr;
    WindowHandle window_ = nullptr;
    // Both arrays are indexed by DirectInput key code, as built in Key.
    std::array<bool, 256> held_{};
    std::array<bool, 256> tapped_{};
    XInputPads pads_;
    bool posted_ = false;
    bool minimised_ = false;
    bool altEnterHeld_ = false;
    bool mouseWanted_ = false;
    bool cursorShown_ = true;
};

// With no desktop open, messages get the default handling.
LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return desktop != nullptr ? desktop->Handle(hwnd, message, wParam, lParam)
                              : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

// One desktop at a time, as they would share the class name and the global pointer. After the old
// one is destroyed another can be opened. The window itself is made later, by WindowCreated.
std::unique_ptr<WindowsDesktop> OpenWindowsDesktop(bool windowed) {
    if (desktop != nullptr) {
        std::fputs("velmora2: the desktop is open already\n", stderr);
        return nullptr;
    }
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    // Icon 1 of the program's own resources, or the system's stock icon when there is none.
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (windowClass.hIcon == nullptr) {
        windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    }
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    if (::RegisterClassExW(&windowClass) == 0) {
        std::fprintf(stderr, "velmora2: cannot open the desktop (error %lu)\n", ::GetLastError());
        return nullptr;
    }
    return std::make_unique<Desktop>(instance, windowed);
}

// Null while no window exists, even with the desktop open, so callers must check and not keep the
// handle past WindowDestroyed.
void* DesktopWindow() {
    return desktop != nullptr ? desktop->Native() : nullptr;
}

// One slot: a new function replaces the last, and null stops the repainting.
void SetRepaint(void (*repaint)()) {
    repaintDisplay = repaint;
}

} // namespace platform::windows
