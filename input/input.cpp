/*
 * Turns the held state of six keys into a game update on each successful poll. InitInput makes the
 * DirectInput object first and then the two devices through it, so it has to run before polling
 * can do anything. PollInput reads the keyboard and calls UpdateGame, or skips the update when the
 * keyboard is missing, switched off or lost. The global pointers are the shared state:
 * ReleaseInput clears them, after which polling and activation do nothing.
 */
#include "input/input.h"

#include <cstdint>

#include "core/game_state.h"
#include "core/play.h"
#include "platform/services/dinput.h"
#include "platform/support/text.h"
#include "shell/error_box.h"
#include "shell/log.h"

using namespace platform::literals;

platform::DirectInput* directInput = nullptr;
platform::DirectInputDevice* keyboardDevice = nullptr;
platform::DirectInputDevice* mouseDevice = nullptr;

platform::HResult CreateDInput(platform::WindowHandle window) {
    // The instance handle is read from the window, so callers need to pass nothing else.
    const auto instance =
        reinterpret_cast<platform::InstanceHandle>(platform::GetWindowLongA(window, platform::GWL_HINSTANCE));
    const platform::HResult result =
        platform::DirectInputCreateEx(instance, platform::DIRECTINPUT_VERSION, &directInput);
    if (result != 0) {
        return FatalError(window, result, "DirectDrawCreateEx FAILED");
    }
    return 0;
}

static platform::DirectInputDevice* CreateInputDevice(platform::WindowHandle window,
                                                      const platform::DeviceGuid& guid,
                                                      const platform::DataFormat& format,
                                                      std::uint32_t flags) {
    platform::DirectInputDevice* device = nullptr;
    directInput->CreateDeviceEx(guid, &device);
    // A missing device is not fatal: InitInput still returns 0, and PollInput and SetInputActive
    // test for a null keyboard.
    if (device == nullptr) {
        return nullptr;
    }
    // The order matters: DirectInput refuses to acquire a device without a data format, and the
    // cooperative level cannot change while it is acquired.
    device->SetDataFormat(format);
    device->SetCooperativeLevel(window, flags);
    device->Acquire();
    return device;
}

platform::HResult InitInput(platform::WindowHandle window) {
    const platform::HResult code = CreateDInput(window);
    if (code != 0) {
        return FatalError(window, code, "CreateDInput FAILED");
    }
    keyboardDevice = CreateInputDevice(window, platform::GUID_SysKeyboard, platform::c_dfDIKeyboard,
                                       platform::DISCL_NONEXCLUSIVE | platform::DISCL_FOREGROUND);
    mouseDevice = CreateInputDevice(window, platform::GUID_SysMouse, platform::c_dfDIMouse,
                                    platform::DISCL_EXCLUSIVE | platform::DISCL_FOREGROUND);
    return 0;
}

void PollInput() {
    std::uint8_t keys[256] = {};
    LogMessage("%s %d %d", "клавиатура или мышь"_cp1251, useKeyboard, 0);
    if (keyboardDevice == nullptr) {
        return;
    }
    LogMessage("%s", "вход в условие"_cp1251);
    if (platform::Failed(keyboardDevice->Poll())) {
        LogMessage("%s", "возвращение"_cp1251);
        // A keyboard whose acquire failed (at start-up, or on activation) would
        // stay deaf until the next activation; it is asked again, and the next
        // frame reads it.
        keyboardDevice->Acquire();
        return;
    }
    LogMessage("%s", "Начало опроса"_cp1251);
    platform::HResult read = platform::DI_OK;
    // With the keyboard switched off, `read` stays DI_OK and the `useKeyboard` test further down
    // ends the call.
    if (useKeyboard == 1) {
        read = keyboardDevice->GetDeviceState(sizeof keys, keys);
    }
    LogMessage("%s", "Состояние устройства считано"_cp1251);
    if (read == platform::DIERR_INPUTLOST) {
        LogMessage("%s", "Клавиатура потеряна "_cp1251);
        // The keyboard is held again but this frame has read no keys, so the update waits for the
        // next poll. If the acquire fails, `read` still holds the failure and the test below
        // returns.
        if (platform::Succeeded(keyboardDevice->Acquire())) {
            return;
        }
    }
    LogMessage("%d %s", useKeyboard, "Использование клавиатуры"_cp1251);
    if (useKeyboard != 1 || platform::Failed(read)) {
        return;
    }
    LogMessage("%s", "Перемещение игрока"_cp1251);
    // DirectInput sets the high bit of a key's byte while it is held, so each expression gives
    // 0x80 or 0.
    UpdateGame(keys[platform::DIK_LEFT] & 0x80, keys[platform::DIK_RIGHT] & 0x80,
               keys[platform::DIK_UP] & 0x80, keys[platform::DIK_DOWN] & 0x80,
               keys[platform::DIK_SPACE] & 0x80, keys[platform::DIK_RETURN] & 0x80);
}

void SetInputActive(int active) {
    if (keyboardDevice == nullptr) {
        return;
    }
    if (active != 0) {
        keyboardDevice->Acquire();
    } else {
        keyboardDevice->Unacquire();
    }
}

// The program is ending when this runs: the devices are let go and given back
// with the object that made them, so the mouse is never left captured.
void ReleaseInput() {
    if (directInput != nullptr) {
        if (keyboardDevice != nullptr) {
            // Each device is released before the object that made it, and clearing the pointers
            // makes a second call harmless.
            keyboardDevice->Release();
            keyboardDevice = nullptr;
        }
        if (mouseDevice != nullptr) {
            mouseDevice->Release();
            mouseDevice = nullptr;
        }
        directInput->Release();
    }
    directInput = nullptr;
}
