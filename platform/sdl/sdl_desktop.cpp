/*
 * Connects the game's window, keyboard and mouse to a single SDL window. OpenDesktop checks that
 * there is a real display and makes the one Desktop, which the free functions at the end reach
 * through a global pointer. PumpEvents takes SDL's events and turns them into window messages, or,
 * while a replay is set, watches only for its few controls and lets the replay's own pump run.
 * Held keys take another path: ReadKeyboard polls SDL's key state and adds the controllers' keys.
 */
#include "platform/sdl/sdl_desktop.h"

#include <array>
#include <cstdio>

#include "platform/sdl/sdl_controller.h"
#include "platform/sdl/sdl_init.h"
#include "platform/services/dinput.h"

namespace platform::sdl {

namespace {

// The keyboard state is indexed by the game's key codes; SDL reports scancodes.
struct KeyPair {
    SDL_Scancode scancode;
    int code;
};
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
};
// Letter keys in the order of their codes, row by row as on the keyboard.
constexpr SDL_Scancode kLetterRows[3][10] = {
    {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y,
     SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P},
    {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
     SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_UNKNOWN},
    {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N,
     SDL_SCANCODE_M, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN},
};
// The codes within a row are consecutive, so a key's code is the row's start plus its column: S,
// column 1 of the second row, is DIK_A + 1. SDL_SCANCODE_UNKNOWN fills up the shorter rows.
constexpr int kLetterRowStart[3] = {DIK_Q, DIK_A, DIK_Z};

// Gives the key value for WM_KEYDOWN. Keys other than the three named pass the low 16 bits of
// their SDL code, so SDLK_a, 0x61, goes out as 0x61.
std::uint64_t VirtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_SPACE:
        return VK_SPACE;
    default:
        return static_cast<std::uint64_t>(key & 0xFFFF);
    }
}

class Desktop;
// The open desktop, or null. The constructor sets it and the destructor clears it; it does not own
// the object, which belongs to whoever called OpenDesktop.
Desktop* desktop = nullptr;

class Desktop final : public SdlDesktop {
  public:
    explicit Desktop(const DesktopOptions& options) : fullScreen_(!options.windowed) { desktop = this; }
    // Gives back the video and event subsystems that OpenDesktop acquired, and clears the pointer
    // so that a desktop can be opened again.
    ~Desktop() override {
        desktop = nullptr;
        ReleaseSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // A non-empty pump switches PumpEvents to the replay; an empty one brings back normal event
    // handling.
    void PlayDemo(std::function<void(bool wait)> pump, std::function<void()> ended) {
        demoPump_ = std::move(pump);
        demoEnded_ = std::move(ended);
    }

    // Both sizes are those of SDL's first display; if SDL cannot tell, they fall back to 800 by
    // 600.
    int ScreenWidth() override {
        SDL_DisplayMode mode;
        return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 800;
    }
    int ScreenHeight() override {
        SDL_DisplayMode mode;
        return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 600;
    }

    // The window starts hidden and appears with WindowShown. window_ is set only once SDL's window
    // exists, so a failure leaves no handle to send messages to.
    bool WindowCreated(WindowHandle window, const char* title) override {
        if (sdlWindow_ != nullptr) {
            return false; // the game has one window
        }
        // Resizable in both modes: Alt+Enter may turn the full screen into a window.
        const Uint32 flags =
            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        sdlWindow_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600, flags);
        if (sdlWindow_ == nullptr) {
            std::fprintf(stderr, "velmora2: cannot open a window: %s\n", SDL_GetError());
            return false;
        }
        window_ = window;
        return true;
    }

    void WindowShown(WindowHandle window, int showCommand) override {
        if (window != window_ || sdlWindow_ == nullptr) {
            return;
        }
        if (showCommand == SW_HIDE) {
            SDL_HideWindow(sdlWindow_);
        } else {
            SDL_ShowWindow(sdlWindow_);
            SDL_RaiseWindow(sdlWindow_);
        }
    }

    // Frees the pointer and shows the cursor before the window goes. With both handles cleared,
    // later events post nothing and a new window may be created.
    void WindowDestroyed(WindowHandle window) override {
        if (window != window_ || sdlWindow_ == nullptr) {
            return;
        }
        SDL_SetWindowGrab(sdlWindow_, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(sdlWindow_);
        sdlWindow_ = nullptr;
        window_ = nullptr;
    }

    void CursorShown(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

    // With wait set, this returns only after an event has posted a message: a key release or a
    // mouse move is handled but does not end the wait. Whatever else is queued is then drained
    // without blocking.
    void PumpEvents(bool wait) override {
        if (demoPump_) {
            PollDemo();
            demoPump_(wait);
            return;
        }
        SDL_Event event;
        bool posted = false;
        // While waiting, block in SDL until something happened on the desktop.
        while (wait && !posted) {
            if (SDL_WaitEvent(&event) == 1) {
                posted = Handle(event);
            }
        }
        while (SDL_PollEvent(&event) == 1) {
            Handle(event);
        }
    }

    // Rebuilds the whole state on each call. SDL updates its key array as events are pumped, so
    // the result is only as fresh as the last PumpEvents.
    void ReadKeyboard(KeyboardState& keys) override {
        keys.fill(0);
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        // The test against SDL_SCANCODE_UNKNOWN skips the padding of the letter rows, and the one
        // against count keeps the index inside SDL's array.
        auto held = [&](SDL_Scancode s) { return s != SDL_SCANCODE_UNKNOWN && s < count && state[s] != 0; };
        for (const auto& k : kKeys) {
            // The Enter of Alt+Enter switches the screen mode; the game never sees it.
            const bool chord = altEnterHeld_ && (k.code == DIK_RETURN || k.code == DIK_NUMPADENTER);
            if (held(k.scancode) && !chord) {
                keys[static_cast<std::size_t>(k.code)] = 0x80;
            }
        }
        for (int row = 0; row < 3; ++row) {
            for (int i = 0; i < 10; ++i) {
                if (held(kLetterRows[row][i])) {
                    keys[static_cast<std::size_t>(kLetterRowStart[row] + i)] = 0x80;
                }
            }
        }
        // The game's codes run from 1 to 9 and then 0, so 0 stands last: its code is DIK_1 + 9.
        const SDL_Scancode digits[10] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                         SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                         SDL_SCANCODE_9, SDL_SCANCODE_0};
        for (int i = 0; i < 10; ++i) {
            if (held(digits[i])) {
                keys[static_cast<std::size_t>(DIK_1 + i)] = 0x80;
            }
        }
        // Stops at F10 because the code of F11 does not follow on from it.
        for (int i = 0; i < 10; ++i) {
            if (held(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i))) {
                keys[static_cast<std::size_t>(DIK_F1 + i)] = 0x80;
            }
        }
        // Added last, on top of the keyboard. The Alt+Enter filter does not apply here, so a
        // controller's Start still counts as Enter.
        controllers_.AddHeldKeys(keys);
    }

    // The wish is kept even without a window, because ToggleFullScreen applies it again later.
    // ApplyGrab needs a window, hence the return before it.
    void MouseCaptured(WindowHandle, bool captured) override {
        mouseWanted_ = captured;
        if (sdlWindow_ == nullptr) {
            return;
        }
        ApplyGrab();
        SDL_ShowCursor(captured ? SDL_DISABLE : SDL_ENABLE);
    }

    SDL_Window* Native() const { return sdlWindow_; }
    bool Windowed() const { return !fullScreen_; }

    // In a replay only Esc (the controller's Back too) and closing the window
    // act, and Alt+Enter still switches the screen mode.
    void PollDemo() {
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
            bool back = false;
            const bool controller = controllers_.Handle(event, back);
            const bool end = back || event.type == SDL_QUIT ||
                             (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) ||
                             (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
            // The loop goes on after an end, and auto-repeated Esc counts too, so demoEnded_ may
            // be called more than once in a pass.
            if (end) {
                if (demoEnded_) {
                    demoEnded_();
                }
            } else if (!controller && event.type == SDL_KEYDOWN && IsEnter(event.key.keysym.sym) &&
                       (event.key.keysym.mod & KMOD_ALT) != 0 && !event.key.repeat) {
                ToggleFullScreen();
            } else if (event.type == SDL_MOUSEMOTION && window_ != nullptr) {
                SendMessageA(window_, WM_SETCURSOR, 0, 0);
            }
        }
    }

  private:
    // Turns one SDL event into window messages; true when it posted one.
    bool Handle(const SDL_Event& event) {
        bool back = false;
        // Controllers come before the check for a window, so one announced before the window
        // exists is still opened.
        if (controllers_.Handle(event, back)) {
            // Back is the controller's Esc, which the game takes as a message.
            return back && window_ != nullptr && PostMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        if (window_ == nullptr) {
            return false;
        }
        switch (event.type) {
        case SDL_QUIT:
            return PostMessageA(window_, WM_CLOSE, 0, 0);
        case SDL_KEYDOWN:
            // Alt+Enter is never posted. Its auto-repeats are swallowed as well; otherwise holding
            // the keys would flip the screen mode over and over.
            if (IsEnter(event.key.keysym.sym) && (event.key.keysym.mod & KMOD_ALT) != 0) {
                if (!event.key.repeat) {
                    altEnterHeld_ = true;
                    ToggleFullScreen();
                }
                return false;
            }
            // Esc acts through the message, auto-repeat included; the game
            // reads its other keys from the keyboard state.
            return PostMessageA(window_, WM_KEYDOWN, VirtualKey(event.key.keysym.sym),
                                event.key.repeat ? 1 : 0);
        case SDL_KEYUP:
            // The flag falls with Enter, not with Alt: if Alt is let go first, ReadKeyboard still
            // hides the Enter that remains down.
            if (IsEnter(event.key.keysym.sym)) {
                altEnterHeld_ = false;
            }
            return false;
        case SDL_MOUSEMOTION:
            // Sent directly rather than posted, so moving the mouse does not end a wait in
            // PumpEvents.
            SendMessageA(window_, WM_SETCURSOR, 0, 0);
            return false;
        case SDL_WINDOWEVENT:
            return HandleWindowEvent(event.window.event);
        default:
            return false;
        }
    }

    // Turns window changes into WM_ACTIVATE, whose high word is 1 when the window is minimised.
    // SetWindowDesktopState comes before the post, so the new state is in place when the message
    // is handled. For MINIMIZED, FOCUS_LOST, RESTORED, FOCUS_GAINED, the first posts inactive, the
    // second nothing, and the last two active each, so the receiver must accept a repeated
    // activation.
    bool HandleWindowEvent(Uint8 what) {
        switch (what) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // Hiding and minimising may both be reported for one change; only the first counts.
            if (minimised_) {
                return false;
            }
            minimised_ = true;
            SetWindowDesktopState(window_, true, false);
            return PostMessageA(window_, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0);
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            // SDL also sends EXPOSED for plain redraws; without this test each of them would post
            // an activation.
            if (!minimised_) {
                return false;
            }
            minimised_ = false;
            SetWindowDesktopState(window_, false, true);
            return PostMessageA(window_, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (minimised_) {
                return false;
            }
            SetWindowDesktopState(window_, false, false);
            return PostMessageA(window_, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 0), 0);
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Focus that arrives while minimised is left to the restore, which posts the
            // activation itself.
            if (minimised_) {
                return false;
            }
            SetWindowDesktopState(window_, false, true);
            return PostMessageA(window_, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
        case SDL_WINDOWEVENT_CLOSE:
            return PostMessageA(window_, WM_CLOSE, 0, 0);
        default:
            return false;
        }
    }

    static bool IsEnter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

    // fullScreen_ changes only when SDL has made the switch, so it keeps matching the window. The
    // grab depends on it and is therefore set again afterwards.
    void ToggleFullScreen() {
        if (sdlWindow_ == nullptr) {
            return;
        }
        const bool to = !fullScreen_;
        if (SDL_SetWindowFullscreen(sdlWindow_, to ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            return;
        }
        fullScreen_ = to;
        ApplyGrab();
    }

    // The game captures the mouse; on a shared desktop, in a window, the
    // pointer stays free to leave it.
    void ApplyGrab() { SDL_SetWindowGrab(sdlWindow_, mouseWanted_ && fullScreen_ ? SDL_TRUE : SDL_FALSE); }

    Controllers controllers_;
    bool fullScreen_;
    std::function<void(bool wait)> demoPump_;
    std::function<void()> demoEnded_;
    // What the game last asked for; the actual grab also needs full screen.
    bool mouseWanted_ = false;
    // Set by Alt+Enter and cleared when either Enter key is released.
    bool altEnterHeld_ = false;
    SDL_Window* sdlWindow_ = nullptr;
    // The game's handle that messages go to; while it is null, Handle drops all but controller
    // events.
    WindowHandle window_ = nullptr;
    // Folds SDL's several events for one change into a single message.
    bool minimised_ = false;
};

} // namespace

std::unique_ptr<SdlDesktop> OpenDesktop(const DesktopOptions& options) {
    if (desktop != nullptr) {
        std::fputs("velmora2: the desktop is open already\n", stderr);
        return nullptr;
    }
    // SDL falls back to a video driver that shows nothing when no display can
    // be opened; the game would then play on unseen. Such a driver is taken
    // only when the player names it in SDL_VIDEODRIVER.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // A named driver skips both display checks: with SDL_VIDEODRIVER=dummy the game starts even
    // where DISPLAY is not set.
    const bool named = asked != nullptr && asked[0] != '\0';
    if (!named && SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
        std::fputs("velmora2: no display to play on: neither DISPLAY nor WAYLAND_DISPLAY is set\n", stderr);
        return nullptr;
    }
    if (!AcquireSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::fprintf(stderr, "velmora2: cannot open the display: %s\n", SDL_GetError());
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // The variables may be set and yet point to a display that cannot be reached, so the driver
    // SDL really chose is checked too. The subsystems are held by now and must be released on this
    // way out.
    if (!named &&
        (driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        const char* x = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "velmora2: cannot open the display (DISPLAY=%s, WAYLAND_DISPLAY=%s)\n",
                     x ? x : "", wayland ? wayland : "");
        ReleaseSubsystems(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // From here on the Desktop holds the subsystems, and its destructor releases them.
    return std::make_unique<Desktop>(options);
}

// Does nothing unless a desktop is open, so the replay must be set after OpenDesktop.
void PlayDemo(std::function<void(bool wait)> pump, std::function<void()> ended) {
    if (desktop != nullptr) {
        desktop->PlayDemo(std::move(pump), std::move(ended));
    }
}

void PollDemoEvents() {
    if (desktop != nullptr) {
        desktop->PollDemo();
    }
}

// The window still belongs to the desktop, and the pointer is dead after WindowDestroyed. Null
// when there is no desktop or no window yet.
SDL_Window* DesktopWindow() {
    return desktop ? desktop->Native() : nullptr;
}
// False in full screen and also when no desktop is open.
bool DesktopWindowed() {
    return desktop && desktop->Windowed();
}

} // namespace platform::sdl
