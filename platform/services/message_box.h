#pragma once
// Modal message boxes. The SDL backend shows a real box (or writes to standard
// error where it cannot); the headless backend records what would have shown.
#include <cstdint>

#include "platform/services/window.h"

namespace platform {

inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr int IDOK = 1;

class MessageBoxBackend {
  public:
    virtual ~MessageBoxBackend() = default;
    // Title and text are Windows-1251 bytes, as the game passes them.
    virtual int Show(WindowHandle owner, const char* text, const char* title, std::uint32_t style) = 0;
};

// nullptr restores the built-in backend, which writes the box to standard error.
void SetMessageBoxBackend(MessageBoxBackend* backend);

int MessageBoxA(WindowHandle owner, const char* text, const char* title, std::uint32_t style);

} // namespace platform
