/*
 * Turns up to four controllers into held keys on top of the keyboard state. The constructor looks
 * for XInputGetState, Poll stores what each pad reports, and AddHeldKeys reads only that stored
 * state, so it shows nothing newer than the last Poll.
 */
#include "platform/windows/xinput_pads.h"

#include <windows.h>

#include <xinput.h>

namespace platform::windows {

namespace {
// Half way: a stick resting off centre or a light touch moves nothing.
constexpr short kStickThreshold = 16384;
// A missing pad is costly to ask about: look for it about twice a second.
constexpr unsigned kPollsBetweenLooks = 30;

struct ButtonKey {
    WORD button;
    int key;
};
constexpr ButtonKey kButtons[] = {
    {XINPUT_GAMEPAD_DPAD_UP, DIK_UP},     {XINPUT_GAMEPAD_DPAD_DOWN, DIK_DOWN},
    {XINPUT_GAMEPAD_DPAD_LEFT, DIK_LEFT}, {XINPUT_GAMEPAD_DPAD_RIGHT, DIK_RIGHT},
    {XINPUT_GAMEPAD_A, DIK_SPACE},        {XINPUT_GAMEPAD_START, DIK_RETURN},
    {XINPUT_GAMEPAD_BACK, DIK_ESCAPE},
};
} // namespace

XInputPads::XInputPads() {
    // The first library that has the function wins. It is never freed, because getState_ points
    // into it.
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
        if (HMODULE module = ::LoadLibraryW(name)) {
            getState_ = reinterpret_cast<GetState>(
                reinterpret_cast<void*>(::GetProcAddress(module, "XInputGetState")));
            if (getState_ != nullptr) {
                return;
            }
        }
    }
}

void XInputPads::Poll() {
    backPressed_ = false;
    if (getState_ == nullptr) {
        return;
    }
    for (DWORD i = 0; i < 4; ++i) {
        // After a failed look the next 30 polls only count down and the 31st asks again. A
        // connected pad is read on every poll.
        if (!connected_[i] && pollsUntilRetry_[i] > 0) {
            --pollsUntilRetry_[i];
            continue;
        }
        XINPUT_STATE state{};
        connected_[i] = getState_(i, &state) == ERROR_SUCCESS;
        if (!connected_[i]) {
            pollsUntilRetry_[i] = kPollsBetweenLooks;
            // Clearing the state means a pad that returns with Back already down counts as a new
            // press.
            buttons_[i] = 0;
            stickX_[i] = stickY_[i] = 0;
            continue;
        }
        // The old buttons are kept just long enough to tell a press from a hold: Back down now and
        // up before.
        const WORD was = buttons_[i];
        buttons_[i] = state.Gamepad.wButtons;
        stickX_[i] = state.Gamepad.sThumbLX;
        stickY_[i] = state.Gamepad.sThumbLY;
        backPressed_ =
            backPressed_ || ((buttons_[i] & XINPUT_GAMEPAD_BACK) != 0 && (was & XINPUT_GAMEPAD_BACK) == 0);
    }
}

void XInputPads::AddHeldKeys(KeyboardState& keys) const {
    // 0x80 is DirectInput's mark for a held key. Keys are only set here, never cleared, so those
    // held on the keyboard stay held.
    auto hold = [&keys](int key) { keys[static_cast<std::size_t>(key)] = 0x80; };
    for (int i = 0; i < 4; ++i) {
        if (!connected_[i]) {
            continue;
        }
        for (const auto& b : kButtons) {
            if ((buttons_[i] & b.button) != 0) {
                hold(b.key);
            }
        }
        // XInput's stick counts up as positive, SDL's down.
        if (stickY_[i] >= kStickThreshold) {
            hold(DIK_UP);
        } else if (stickY_[i] <= -kStickThreshold) {
            hold(DIK_DOWN);
        }
        // The axes are tested apart, so a diagonal holds two arrows. At 20000 across, DIK_RIGHT is
        // held; at 16383 it is not.
        if (stickX_[i] <= -kStickThreshold) {
            hold(DIK_LEFT);
        } else if (stickX_[i] >= kStickThreshold) {
            hold(DIK_RIGHT);
        }
    }
}

} // namespace platform::windows
