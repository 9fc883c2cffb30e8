#pragma once
// Windows, their procedures and the message queue, as the game's shell uses
// them. One process-wide queue; messages sent by a call (creation, showing,
// destruction) reach the window procedure inside that call. What happens on
// the desktop comes in through the current WindowBackend.
#include <cstdint>

namespace platform {

struct Window;
using WindowHandle = Window*;
using InstanceHandle = const void*;
using IconHandle = const void*;
using CursorHandle = const void*;
using BrushHandle = const void*;
using WindowProcedure = std::int64_t (*)(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                         std::int64_t lParam);

inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;

inline constexpr std::uint64_t VK_RETURN = 0x0D;
inline constexpr std::uint64_t VK_ESCAPE = 0x1B;
inline constexpr std::uint64_t VK_SPACE = 0x20;

inline constexpr std::uint32_t WA_INACTIVE = 0;
inline constexpr std::uint32_t WA_ACTIVE = 1;

inline constexpr std::uint32_t CS_VREDRAW = 0x0001;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002;
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr std::uint32_t PM_NOREMOVE = 0;
inline constexpr std::uint32_t PM_REMOVE = 1;
inline constexpr std::uintptr_t IDI_APPLICATION = 32512;
inline constexpr std::uintptr_t IDC_ARROW = 32512;
inline constexpr int BLACK_BRUSH = 4;

constexpr std::uint64_t MakeWParam(std::uint32_t low, std::uint32_t high) {
    return (static_cast<std::uint64_t>(high & 0xFFFF) << 16) | (low & 0xFFFF);
}
constexpr std::uint32_t LowWord(std::uint64_t v) {
    return static_cast<std::uint32_t>(v & 0xFFFF);
}
constexpr std::uint32_t HighWord(std::uint64_t v) {
    return static_cast<std::uint32_t>((v >> 16) & 0xFFFF);
}

struct WindowClass {
    std::uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    std::int32_t classExtra = 0;
    std::int32_t windowExtra = 0;
    InstanceHandle instance = nullptr;
    IconHandle icon = nullptr;
    CursorHandle cursor = nullptr;
    BrushHandle background = nullptr;
    const char* menuName = nullptr;
    const char* className = nullptr;
};

struct Message {
    WindowHandle window = nullptr;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// The desktop behind the windows: a real one (SDL) or the headless machine.
class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
    virtual int ScreenWidth() { return 800; }
    virtual int ScreenHeight() { return 600; }
    // A window was created, shown with a show command, or destroyed.
    virtual bool WindowCreated(WindowHandle /*window*/, const char* /*title*/) { return true; }
    virtual void WindowShown(WindowHandle /*window*/, int /*showCommand*/) {}
    virtual void WindowDestroyed(WindowHandle /*window*/) {}
    virtual void CursorShown(bool /*shown*/) {}
    // Turns what happened on the desktop into posted messages. With `wait` it
    // blocks until at least one message has been posted.
    virtual void PumpEvents(bool wait) = 0;
};

// nullptr restores the built-in backend, a desktop where nothing happens.
void SetWindowBackend(WindowBackend* backend);
WindowBackend& CurrentWindowBackend();

// Watches the message loop turn by turn (a session recorder does).
class MessageLoopObserver {
  public:
    virtual ~MessageLoopObserver() = default;
    // A message is about to reach its window procedure.
    virtual void Dispatching(const Message& /*message*/) {}
    // PeekMessageA found nothing waiting: the loop runs a frame or waits next.
    virtual void QueueFoundEmpty() {}
    // WaitMessage: the loop blocks until a message comes.
    virtual void Waiting() {}
};
// nullptr: nobody watches.
void SetMessageLoopObserver(MessageLoopObserver* observer);

// Forgets every class, window and queued message (for tests and fresh runs).
void ResetWindowSystem();

bool RegisterClassA(const WindowClass& windowClass);
IconHandle LoadIconA(InstanceHandle instance, std::uintptr_t resource);
CursorHandle LoadCursorA(InstanceHandle instance, std::uintptr_t resource);
BrushHandle GetStockObject(int object);
InstanceHandle GetModuleHandleA(const char* name);

WindowHandle CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title,
                             std::uint32_t style, int x, int y, int width, int height, WindowHandle parent,
                             const void* menu, InstanceHandle instance, const void* creationData);
bool ShowWindow(WindowHandle window, int showCommand);
bool UpdateWindow(WindowHandle window);
WindowHandle SetFocus(WindowHandle window);
CursorHandle SetCursor(CursorHandle cursor);
int GetSystemMetrics(int index);
std::intptr_t GetWindowLongA(WindowHandle window, int index);
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
std::int64_t DefWindowProcA(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam);

// Calls the window procedure at once, as the desktop does for sent messages.
std::int64_t SendMessageA(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                          std::int64_t lParam);
bool PostMessageA(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
void PostQuitMessage(int exitCode);
bool PeekMessageA(Message* message, WindowHandle window, std::uint32_t filterMin, std::uint32_t filterMax,
                  std::uint32_t removeFlags);
int GetMessageA(Message* message, WindowHandle window, std::uint32_t filterMin, std::uint32_t filterMax);
bool TranslateMessage(const Message* message);
std::int64_t DispatchMessageA(const Message* message);
bool WaitMessage();

// The state of a window that the desktop knows and the other services ask about.
struct WindowFacts {
    bool exists = false;
    bool visible = false;
    bool minimised = false;
    bool foreground = false;       // has the focus: foreground input devices may be acquired
    std::uint32_t focusLosses = 0; // times the window lost the focus; a device acquired before is let go
    const char* title = "";
};
WindowFacts GetWindowFacts(WindowHandle window);
// Called by backends when the desktop gives or takes the focus or minimises a window.
void SetWindowDesktopState(WindowHandle window, bool minimised, bool foreground);
// How many messages wait in the queue.
int QueuedMessageCount();

} // namespace platform
