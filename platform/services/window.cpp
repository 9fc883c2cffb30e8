/*
 * Keeps the registered classes, the windows and a message queue in one process-wide WindowSystem.
 * A class is registered first, then a window is created from it by name, and its procedure is
 * called directly for sent messages or through DispatchMessageA for posted ones. The loop
 * functions all draw on TakeWaiting and ask the backend to pump events when it finds nothing.
 * Destroyed windows are flagged rather than freed, and that flag is what the calls check before
 * they use a handle.
 */
#include "platform/services/window.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/support/fault.h"

namespace platform {

struct Window {
    WindowProcedure procedure = nullptr;
    InstanceHandle instance = nullptr;
    std::string title;
    std::uint32_t style = 0;
    bool visible = false;
    bool minimised = false;
    bool foreground = false;
    // Set once and not cleared again; the object itself stays in the window list.
    bool destroyed = false;
    std::uint32_t focusLosses = 0;
};

namespace {

class QuietDesktop final : public WindowBackend {
  public:
    void PumpEvents(bool) override {}
};

struct RegisteredClass {
    std::string name;
    WindowClass windowClass;
};

// A fixed ring, so posting in the frame loop never allocates.
class MessageQueue {
  public:
    // A full queue refuses the new message and keeps the old ones. The write slot wraps round:
    // with head_ 510 and three messages waiting, the next goes to (510 + 3) % 512 = 1.
    bool Push(const Message& m) {
        if (count_ == ring_.size()) {
            return false;
        }
        ring_[(head_ + count_) % ring_.size()] = m;
        ++count_;
        return true;
    }
    bool Empty() const { return count_ == 0; }
    const Message& Front() const { return ring_[head_]; }
    // Front and Pop need a queue that is not empty; popping an empty one would wrap the unsigned
    // count_ below zero.
    void Pop() {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    void Clear() { head_ = count_ = 0; }
    int Size() const { return static_cast<int>(count_); }

  private:
    std::array<Message, 512> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct WindowSystem {
    std::vector<RegisteredClass> classes;
    std::vector<std::unique_ptr<Window>> windows; // kept until reset, so stale handles stay safe
    MessageQueue queue;
    // The quit request is a flag beside the queue, so it needs no free slot and can be reported
    // after the posted messages.
    bool quitPosted = false;
    int quitCode = 0;
    CursorHandle cursor = nullptr;
};

WindowSystem& System() {
    static WindowSystem system;
    return system;
}

QuietDesktop quietDesktop;
WindowBackend* backend = nullptr;
MessageLoopObserver* loopObserver = nullptr;

// The addresses of these constants serve as handles; their values are not read.
const int kStockObjects[] = {0, 1, 2, 3, 4, 5};
const char kModule = 0;
const char kIcon = 0;
const char kCursor = 0;

// Reads the window itself, so a handle must not be used after ResetWindowSystem has freed it.
bool Live(WindowHandle w) {
    return w != nullptr && !w->destroyed;
}

} // namespace

void SetWindowBackend(WindowBackend* b) {
    backend = b;
}
WindowBackend& CurrentWindowBackend() {
    return backend ? *backend : quietDesktop;
}

void SetMessageLoopObserver(MessageLoopObserver* observer) {
    loopObserver = observer;
}

// Frees the windows without sending WM_DESTROY or telling the backend. The installed backend and
// observer stay in place.
void ResetWindowSystem() {
    auto& s = System();
    s.classes.clear();
    s.windows.clear();
    s.queue.Clear();
    s.quitPosted = false;
    s.quitCode = 0;
    s.cursor = nullptr;
}

bool RegisterClassA(const WindowClass& windowClass) {
    if (InjectedFailure("RegisterClassA", E_FAIL) || windowClass.className == nullptr ||
        windowClass.procedure == nullptr) {
        return false;
    }
    for (const auto& c : System().classes) {
        // Names are compared exactly, case included, and a second class of the same name is
        // refused.
        if (c.name == windowClass.className) {
            return false;
        }
    }
    // The name is copied into the entry's own string, which lookups use, so the caller's className
    // need not outlive this call for them.
    System().classes.push_back({windowClass.className, windowClass});
    return true;
}

IconHandle LoadIconA(InstanceHandle, std::uintptr_t) {
    return &kIcon;
}
CursorHandle LoadCursorA(InstanceHandle, std::uintptr_t) {
    return &kCursor;
}
BrushHandle GetStockObject(int object) {
    if (object < 0 || object >= static_cast<int>(std::size(kStockObjects))) {
        return nullptr;
    }
    return &kStockObjects[object];
}
InstanceHandle GetModuleHandleA(const char* name) {
    // A null name asks for the program's own module; a named module is not found.
    return name == nullptr ? &kModule : nullptr;
}

WindowHandle CreateWindowExA(std::uint32_t, const char* className, const char* title, std::uint32_t style,
                             int, int, int, int, WindowHandle, const void*, InstanceHandle instance,
                             const void*) {
    if (InjectedFailure("CreateWindowExA", E_FAIL) || className == nullptr) {
        return nullptr;
    }
    const RegisteredClass* found = nullptr;
    for (const auto& c : System().classes) {
        if (c.name == className) {
            found = &c;
        }
    }
    if (found == nullptr) {
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->procedure = found->windowClass.procedure;
    window->instance = instance;
    window->title = title ? title : "";
    window->style = style;
    WindowHandle handle = window.get();
    // The list owns the window before the backend or the procedure sees the handle. The pointer
    // stays good when the vector grows, since only the unique_ptr moves.
    System().windows.push_back(std::move(window));
    if (!CurrentWindowBackend().WindowCreated(handle, handle->title.c_str())) {
        // The refused window stays in the list as a dead one and receives neither WM_CREATE nor
        // WM_DESTROY.
        handle->destroyed = true;
        return nullptr;
    }
    handle->procedure(handle, WM_CREATE, 0, 0);
    // The procedure may have destroyed its own window while handling WM_CREATE.
    if (handle->destroyed) {
        return nullptr;
    }
    return handle;
}

bool ShowWindow(WindowHandle window, int showCommand) {
    if (!Live(window)) {
        return false;
    }
    const bool wasVisible = window->visible;
    CurrentWindowBackend().WindowShown(window, showCommand);
    if (showCommand == SW_HIDE) {
        window->visible = false;
        // Hiding a window without the focus sends nothing. Otherwise the state changes before the
        // message, so a procedure that asks for the facts already sees the focus gone.
        if (window->foreground) {
            SetWindowDesktopState(window, window->minimised, false);
            SendMessageA(window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, window->minimised ? 1 : 0), 0);
        }
        return wasVisible;
    }
    window->visible = true;
    const bool minimise =
        showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE;
    // Any command other than hiding or the three minimising ones gives the window the focus.
    // SW_SHOWMINIMIZED sends a wParam of 0x10000 (inactive, minimised), SW_SHOW sends 1 (active,
    // not minimised).
    SetWindowDesktopState(window, minimise, !minimise);
    SendMessageA(window, WM_ACTIVATE, MakeWParam(minimise ? WA_INACTIVE : WA_ACTIVE, minimise ? 1 : 0), 0);
    return wasVisible;
}

bool UpdateWindow(WindowHandle window) {
    // No paint message is sent; the result just tells whether the window is alive.
    return Live(window);
}

WindowHandle SetFocus(WindowHandle window) {
    WindowHandle previous = nullptr;
    for (const auto& w : System().windows) {
        if (Live(w.get()) && w->foreground) {
            previous = w.get();
        }
    }
    // A minimised window is not given the focus, and no WM_ACTIVATE is sent from here.
    if (Live(window) && !window->foreground && !window->minimised) {
        SetWindowDesktopState(window, false, true);
    }
    return previous;
}

CursorHandle SetCursor(CursorHandle cursor) {
    CursorHandle previous = System().cursor;
    System().cursor = cursor;
    // A null cursor means hidden.
    CurrentWindowBackend().CursorShown(cursor != nullptr);
    return previous;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return CurrentWindowBackend().ScreenWidth();
    case SM_CYSCREEN:
        return CurrentWindowBackend().ScreenHeight();
    default:
        return 0;
    }
}

std::intptr_t GetWindowLongA(WindowHandle window, int index) {
    if (!Live(window)) {
        return 0;
    }
    if (index == GWL_HINSTANCE) {
        return reinterpret_cast<std::intptr_t>(window->instance);
    }
    return 0;
}

bool DestroyWindow(WindowHandle window) {
    if (!Live(window)) {
        return false;
    }
    // WM_DESTROY goes out while the window is still live, so its procedure can still query it and
    // send messages to it. Once the flag is set, those calls would be refused.
    window->procedure(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    window->visible = false;
    // Cleared directly, so destruction does not count as a focus loss.
    window->foreground = false;
    CurrentWindowBackend().WindowDestroyed(window);
    return true;
}

bool IsWindow(WindowHandle window) {
    return Live(window);
}

std::int64_t DefWindowProcA(WindowHandle window, std::uint32_t message, std::uint64_t, std::int64_t) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

std::int64_t SendMessageA(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                          std::int64_t lParam) {
    if (!Live(window)) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

bool PostMessageA(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    // A null window is accepted: such a message reaches the loop but DispatchMessageA delivers it
    // to no procedure. The result is also false when the queue is full.
    if (window != nullptr && !Live(window)) {
        return false;
    }
    return System().queue.Push(Message{window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
    // A second request before the first is taken replaces its exit code; the loop sees one
    // WM_QUIT.
    System().quitPosted = true;
    System().quitCode = exitCode;
}

namespace {
// Finds the next message and takes it out if `remove` is set. Messages for dead windows are
// discarded even when just looking.
bool TakeWaiting(Message* out, bool remove) {
    auto& s = System();
    // Posted messages come first; the quit request is seen once the queue is empty.
    while (!s.queue.Empty()) {
        const Message m = s.queue.Front();
        if (m.window != nullptr && !Live(m.window)) {
            s.queue.Pop(); // a message for a window that is gone is dropped
            continue;
        }
        *out = m;
        if (remove) {
            s.queue.Pop();
        }
        return true;
    }
    if (s.quitPosted) {
        *out = Message{nullptr, WM_QUIT, static_cast<std::uint64_t>(s.quitCode), 0};
        if (remove) {
            s.quitPosted = false;
        }
        return true;
    }
    return false;
}
} // namespace

bool PeekMessageA(Message* message, WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t removeFlags) {
    Message m;
    // Looks without removing, because the message may have to stay. The backend is pumped just
    // when nothing waits, and the queue is then looked at once more. The window and range filters
    // are ignored.
    if (!TakeWaiting(&m, false)) {
        CurrentWindowBackend().PumpEvents(false);
        if (!TakeWaiting(&m, false)) {
            if (loopObserver) {
                loopObserver->QueueFoundEmpty();
            }
            return false;
        }
    }
    if (removeFlags & PM_REMOVE) {
        // Takes the same message that was just seen, as nothing has touched the queue in between.
        TakeWaiting(&m, true);
    }
    if (message) {
        *message = m;
    }
    return true;
}

int GetMessageA(Message* message, WindowHandle, std::uint32_t, std::uint32_t) {
    Message m;
    // Loops because a pump may leave nothing deliverable, for example a message for a window
    // already destroyed.
    while (!TakeWaiting(&m, true)) {
        CurrentWindowBackend().PumpEvents(true);
    }
    *message = m;
    return m.message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const Message*) {
    return false;
}

std::int64_t DispatchMessageA(const Message* message) {
    // The observer does not hear of messages dropped here.
    if (message == nullptr || !Live(message->window)) {
        return 0;
    }
    if (loopObserver) {
        loopObserver->Dispatching(*message);
    }
    return message->window->procedure(message->window, message->message, message->wParam, message->lParam);
}

bool WaitMessage() {
    if (loopObserver) {
        // Told once per call, even if a message is already waiting.
        loopObserver->Waiting();
    }
    Message m;
    // The message stays queued for the PeekMessageA or GetMessageA that follows.
    while (!TakeWaiting(&m, false)) {
        CurrentWindowBackend().PumpEvents(true);
    }
    return true;
}

WindowFacts GetWindowFacts(WindowHandle window) {
    if (!Live(window)) {
        return WindowFacts{};
    }
    // The title points into the window's own string, so it lasts until ResetWindowSystem.
    return WindowFacts{true,
                       window->visible,
                       window->minimised,
                       window->foreground,
                       window->focusLosses,
                       window->title.c_str()};
}

void SetWindowDesktopState(WindowHandle window, bool minimised, bool foreground) {
    if (!Live(window)) {
        return;
    }
    // Counts the change from foreground to background, not repeats: two calls in a row with false
    // add one. No message is sent; callers send WM_ACTIVATE themselves.
    if (window->foreground && !foreground) {
        ++window->focusLosses;
    }
    window->minimised = minimised;
    window->foreground = foreground;
}

int QueuedMessageCount() {
    // Includes messages for dead windows that TakeWaiting has not yet discarded.
    return System().queue.Size() + (System().quitPosted ? 1 : 0);
}

} // namespace platform
