/*
 * Hands out heap-allocated input objects and takes each device through set-up, acquiring and
 * reading. A data format and a cooperative level must both be set before Acquire succeeds; it
 * records the window's focus-loss count, which Poll and GetDeviceState compare to notice a loss.
 * Key bytes come from the replaceable backend, which is also told when an exclusive mouse is
 * captured or let go. Where an operation consults InjectedFailure, a returned code ends the call
 * before any device state changes.
 */
#include "platform/services/dinput.h"

#include <cstring>

#include "platform/support/fault.h"

namespace platform {

namespace {
class NoKeys final : public InputBackend {
  public:
    void ReadKeyboard(KeyboardState& keys) override { keys.fill(0); }
};
NoKeys noKeys;
InputBackend* inputBackend = nullptr;
InputBackend& Backend() {
    return inputBackend ? *inputBackend : noKeys;
}

// A device's operations fail by its own name as well as by theirs.
const char* Named(DeviceKind kind, const char* keyboard, const char* mouse) {
    return kind == DeviceKind::Keyboard ? keyboard : mouse;
}
} // namespace

void SetInputBackend(InputBackend* backend) {
    inputBackend = backend;
}
InputBackend& CurrentInputBackend() {
    return Backend();
}

HResult DirectInputCreateEx(InstanceHandle, std::uint32_t version, DirectInput** object) {
    if (object == nullptr) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (auto failure = InjectedFailure("DirectInputCreateEx", E_FAIL)) {
        return *failure;
    }
    // Older versions are refused and newer ones accepted: 0x0500 fails, 0x0800 passes.
    if (version < DIRECTINPUT_VERSION) {
        return E_INVALIDARG;
    }
    *object = new DirectInput();
    return DI_OK;
}

HResult DirectInput::CreateDeviceEx(const DeviceGuid& guid, DirectInputDevice** device) {
    if (device == nullptr) {
        return E_INVALIDARG;
    }
    *device = nullptr;
    if (auto failure = InjectedFailure("DirectInput.CreateDeviceEx", E_FAIL)) {
        return *failure;
    }
    *device = new DirectInputDevice(guid.kind);
    return DI_OK;
}

// There is no reference count: the first call deletes the object. Devices it created are not
// tracked and need their own Release.
std::uint32_t DirectInput::Release() {
    delete this;
    return 0;
}

HResult DirectInputDevice::SetDataFormat(const DataFormat& format) {
    if (auto failure =
            InjectedFailure(Named(kind_, "Keyboard.SetDataFormat", "Mouse.SetDataFormat"), E_FAIL)) {
        return *failure;
    }
    if (format.kind != kind_ || acquired_) {
        return E_INVALIDARG;
    }
    // Only the address is kept, so the format must outlive the device.
    format_ = &format;
    return DI_OK;
}

HResult DirectInputDevice::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    if (auto failure = InjectedFailure(
            Named(kind_, "Keyboard.SetCooperativeLevel", "Mouse.SetCooperativeLevel"), E_FAIL)) {
        return *failure;
    }
    const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
    const bool shared = (flags & DISCL_NONEXCLUSIVE) != 0;
    const bool foreground = (flags & DISCL_FOREGROUND) != 0;
    const bool background = (flags & DISCL_BACKGROUND) != 0;
    // Exactly one flag of each pair is required: 0x5 (exclusive, foreground) passes this test, 0x7
    // fails because exclusive and shared are both set.
    if (exclusive == shared || foreground == background || !IsWindow(window)) {
        return E_INVALIDARG;
    }
    window_ = window;
    flags_ = flags;
    return DI_OK;
}

bool DirectInputDevice::LostSinceAcquire() const {
    if ((flags_ & DISCL_FOREGROUND) == 0) {
        return false;
    }
    const WindowFacts facts = GetWindowFacts(window_);
    // The count catches focus lost and regained between two reads: acquired at 3 and now 4, the
    // device is lost although its window is in front again.
    return !facts.exists || !facts.foreground || facts.focusLosses != focusLossesAtAcquire_;
}

HResult DirectInputDevice::Acquire() {
    if (auto failure =
            InjectedFailure(Named(kind_, "Keyboard.Acquire", "Mouse.Acquire"), DIERR_NOTACQUIRED)) {
        return *failure;
    }
    if (format_ == nullptr || window_ == nullptr) {
        return E_INVALIDARG;
    }
    const WindowFacts facts = GetWindowFacts(window_);
    if ((flags_ & DISCL_FOREGROUND) && (!facts.exists || !facts.foreground)) {
        return E_FAIL; // a foreground device needs the focus
    }
    focusLossesAtAcquire_ = facts.focusLosses;
    const bool was = acquired_;
    acquired_ = true;
    lost_ = false;
    // Only the change from released to acquired captures the mouse, so repeated calls do not
    // notify the backend again.
    if (!was && kind_ == DeviceKind::Mouse && (flags_ & DISCL_EXCLUSIVE)) {
        Backend().MouseCaptured(window_, true);
    }
    return was ? 1 : DI_OK; // 1: already acquired, nothing changed
}

HResult DirectInputDevice::Unacquire() {
    if (!acquired_) {
        return 1;
    }
    acquired_ = false;
    if (kind_ == DeviceKind::Mouse && (flags_ & DISCL_EXCLUSIVE)) {
        Backend().MouseCaptured(window_, false);
    }
    return DI_OK;
}

HResult DirectInputDevice::Poll() {
    if (auto failure = InjectedFailure(Named(kind_, "Keyboard.Poll", "Mouse.Poll"), DIERR_NOTACQUIRED)) {
        return *failure;
    }
    if (acquired_ && LostSinceAcquire()) {
        Unacquire();
        lost_ = true;
    }
    return acquired_ ? DI_OK : DIERR_NOTACQUIRED;
}

HResult DirectInputDevice::GetDeviceState(std::uint32_t size, void* data) {
    if (auto failure = InjectedFailure(Named(kind_, "Keyboard.GetDeviceState", "Mouse.GetDeviceState"),
                                       DIERR_INPUTLOST)) {
        return *failure;
    }
    // The size must match exactly, since the keyboard branch copies all 256 bytes whatever the
    // caller's buffer holds.
    if (data == nullptr || format_ == nullptr || size != format_->size) {
        return E_INVALIDARG;
    }
    if (acquired_ && LostSinceAcquire()) {
        Unacquire();
        lost_ = true;
    }
    if (!acquired_) {
        // The lost flag stays set until the next successful Acquire, so repeated reads keep
        // reporting lost input rather than a device never acquired.
        return lost_ ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
    }
    if (kind_ == DeviceKind::Keyboard) {
        KeyboardState keys{};
        Backend().ReadKeyboard(keys);
        std::memcpy(data, keys.data(), keys.size());
    } else {
        std::memset(data, 0, size); // the mouse is acquired, never read
    }
    return DI_OK;
}

std::uint32_t DirectInputDevice::Release() {
    // Lets go of a captured exclusive mouse while the window and flags are still available.
    Unacquire();
    delete this;
    return 0;
}

} // namespace platform
