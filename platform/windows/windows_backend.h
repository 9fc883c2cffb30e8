#pragma once
// The Windows backend: a Win32 window with its keyboard and XInput
// controllers, a GDI display, WASAPI or waveOut sound, MessageBoxW, the
// performance counter and the tick count, as one value of the backend
// contract. Only the files of this folder include <windows.h>; this header
// names no Windows type, so programs and tests include it freely.
#include <filesystem>
#include <memory>

#include "platform/backend/backend.h"
#include "platform/services/audio_device.h"
#include "platform/services/clock.h"
#include "platform/services/display_output.h"
#include "platform/services/message_box.h"

namespace platform::windows {

struct BackendOptions {
    bool windowed = false; // an 800 x 600 resizable window instead of the whole screen
};

class WindowsDesktop;

class WindowsBackend {
  public:
    // nullptr, with the reason on standard error, when no window class registers.
    static std::unique_ptr<WindowsBackend> Open(const BackendOptions& options);
    ~WindowsBackend();
    WindowsBackend(const WindowsBackend&) = delete;
    WindowsBackend& operator=(const WindowsBackend&) = delete;

    // Every seam but the music synthesiser (the built-in one), the log folder
    // (the program's choice) and the listeners.
    Backend Contract() const;

  private:
    WindowsBackend() = default;

    std::unique_ptr<ClockSource> clock_;
    std::unique_ptr<MessageBoxBackend> boxes_;
    std::unique_ptr<WindowsDesktop> desktop_;
    std::unique_ptr<DisplayOutput> display_;
    std::unique_ptr<AudioDevice> audio_;
};

// The folder of the running program; empty when the system does not say.
std::filesystem::path ProgramFolder();
// The user's local application data folder (%LOCALAPPDATA%); empty when unknown.
std::filesystem::path LocalAppDataFolder();
// True when the program may create files in `folder`.
bool FolderWritable(const std::filesystem::path& folder);

} // namespace platform::windows
