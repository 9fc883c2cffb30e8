#pragma once
// XInput controllers, read as the desktop's controllers are on Linux: the
// D-pad or the left stick for the arrows, A for Space, Start for Enter and
// Back for Esc. XInput is loaded when present; without it no pad is seen.
#include "platform/services/dinput.h"

namespace platform::windows {

class XInputPads {
  public:
    XInputPads();
    // Reads every pad; remembers whether Back went down since the last poll.
    void Poll();
    bool BackPressed() const { return backPressed_; }
    void AddHeldKeys(KeyboardState& keys) const;

  private:
    using GetState = unsigned long (*)(unsigned long, void*);
    GetState getState_ = nullptr;
    unsigned short buttons_[4] = {};
    short stickX_[4] = {};
    short stickY_[4] = {};
    bool connected_[4] = {};
    bool backPressed_ = false;
    unsigned pollsUntilRetry_[4] = {};
};

} // namespace platform::windows
