#pragma once
// The keyboard and mouse devices. A device works while it is acquired; a
// foreground device is let go when its window loses the focus, and then its
// reads fail until the game acquires it again. The key states come from the
// current InputBackend: the real keyboard, or keys a test or script holds.
#include <array>
#include <cstdint>

#include "platform/services/window.h"
#include "platform/support/live_count.h"
#include "platform/support/result.h"

namespace platform {

// Key codes of the keyboard state: index of a key's byte in the 256-byte array.
inline constexpr int DIK_ESCAPE = 0x01;
inline constexpr int DIK_1 = 0x02;
inline constexpr int DIK_0 = 0x0B;
inline constexpr int DIK_TAB = 0x0F;
inline constexpr int DIK_Q = 0x10;
inline constexpr int DIK_RETURN = 0x1C;
inline constexpr int DIK_LCONTROL = 0x1D;
inline constexpr int DIK_A = 0x1E;
inline constexpr int DIK_LSHIFT = 0x2A;
inline constexpr int DIK_Z = 0x2C;
inline constexpr int DIK_RSHIFT = 0x36;
inline constexpr int DIK_LMENU = 0x38;
inline constexpr int DIK_SPACE = 0x39;
inline constexpr int DIK_F1 = 0x3B;
inline constexpr int DIK_NUMPADENTER = 0x9C;
inline constexpr int DIK_RCONTROL = 0x9D;
inline constexpr int DIK_RMENU = 0xB8;
inline constexpr int DIK_UP = 0xC8;
inline constexpr int DIK_LEFT = 0xCB;
inline constexpr int DIK_RIGHT = 0xCD;
inline constexpr int DIK_DOWN = 0xD0;

inline constexpr std::uint32_t DIRECTINPUT_VERSION = 0x0700;
inline constexpr std::uint32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr std::uint32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr std::uint32_t DISCL_FOREGROUND = 0x4;
inline constexpr std::uint32_t DISCL_BACKGROUND = 0x8;

using KeyboardState = std::array<std::uint8_t, 256>;

enum class DeviceKind { Keyboard, Mouse };
// Which device a creation asks for, and how its reads are laid out.
struct DeviceGuid {
    DeviceKind kind;
};
inline constexpr DeviceGuid GUID_SysKeyboard{DeviceKind::Keyboard};
inline constexpr DeviceGuid GUID_SysMouse{DeviceKind::Mouse};
struct DataFormat {
    DeviceKind kind;
    std::uint32_t size; // bytes of one state read
};
inline constexpr DataFormat c_dfDIKeyboard{DeviceKind::Keyboard, 256};
inline constexpr DataFormat c_dfDIMouse{DeviceKind::Mouse, 16};

// Where key states and mouse capture come from.
class InputBackend {
  public:
    virtual ~InputBackend() = default;
    // Sets bit 7 of the byte of every key held down.
    virtual void ReadKeyboard(KeyboardState& keys) = 0;
    // An exclusive mouse is captured and its pointer hidden while acquired.
    virtual void MouseCaptured(WindowHandle /*window*/, bool /*captured*/) {}
};

// nullptr restores the built-in backend, a keyboard with no key held.
void SetInputBackend(InputBackend* backend);
InputBackend& CurrentInputBackend();

class DirectInputDevice {
  public:
    HResult SetDataFormat(const DataFormat& format);
    HResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
    HResult Acquire();
    HResult Unacquire();
    HResult Poll();
    HResult GetDeviceState(std::uint32_t size, void* data);
    std::uint32_t Release();

    bool Acquired() const { return acquired_; }

  private:
    friend class DirectInput;
    explicit DirectInputDevice(DeviceKind kind) : kind_(kind) {}
    bool LostSinceAcquire() const;

    DeviceKind kind_;
    const DataFormat* format_ = nullptr;
    WindowHandle window_ = nullptr;
    std::uint32_t flags_ = 0;
    bool acquired_ = false;
    bool lost_ = false;
    std::uint32_t focusLossesAtAcquire_ = 0;
    LiveCount<DirectInputDevice> alive_;
};

class DirectInput {
  public:
    HResult CreateDeviceEx(const DeviceGuid& guid, DirectInputDevice** device);
    std::uint32_t Release();

  private:
    friend HResult DirectInputCreateEx(InstanceHandle, std::uint32_t, DirectInput**);
    DirectInput() = default;
    LiveCount<DirectInput> alive_;
};

HResult DirectInputCreateEx(InstanceHandle instance, std::uint32_t version, DirectInput** object);

// Input objects and devices alive now, for checking that everything is given back.
inline int LiveInputObjects() {
    return LiveCount<DirectInput>::Alive();
}
inline int LiveInputDevices() {
    return LiveCount<DirectInputDevice>::Alive();
}

} // namespace platform
