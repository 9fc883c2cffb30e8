#include "platform/windows/windows_backend.h"

#include <memory>
#include <string>

#include "platform/sound/basic_synth.h"
#include "platform/sound/song_recordings.h"
#include "platform/windows/windows_audio.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_desktop.h"
#include "platform/windows/windows_display.h"
#include "platform/windows/windows_message_box.h"

#include <windows.h>

#include <shlobj.h>

namespace platform::windows {

std::unique_ptr<WindowsBackend> WindowsBackend::Open(const BackendOptions& options) {
    std::unique_ptr<WindowsBackend> backend(new WindowsBackend());
    backend->clock_ = CreateClock();
    backend->boxes_ = CreateMessageBoxes();
    backend->desktop_ = OpenWindowsDesktop(options.windowed);
    if (backend->desktop_ == nullptr) {
        return nullptr;
    }
    backend->display_ = CreateDisplay();
    backend->audio_ = CreateAudioDevice();
    return backend;
}

// The parts go in the reverse order of their making: the audio device and the
// display before the desktop whose window they use.
WindowsBackend::~WindowsBackend() {
    audio_.reset();
    display_.reset();
    desktop_.reset();
    boxes_.reset();
    clock_.reset();
}

Backend WindowsBackend::Contract() const {
    return Backend{
        .desktop = desktop_.get(),
        .keyboard = desktop_.get(),
        .display = display_.get(),
        .audio = audio_.get(),
        // The songs as recorded at build time; the built-in synthesiser for a
        // song without its own recording (no FluidSynth on Windows).
        .musicSynth = RecordingsFirst("MUSIC",
                                      [](int sampleRate) -> std::unique_ptr<Synth> {
                                          return std::make_unique<BasicSynth>(sampleRate);
                                      }),
        .messageBoxes = boxes_.get(),
        .clock = clock_.get(),
    };
}

std::filesystem::path ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

std::filesystem::path LocalAppDataFolder() {
    PWSTR folder = nullptr;
    std::filesystem::path found;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder))) {
        found = folder;
    }
    ::CoTaskMemFree(folder);
    return found;
}

// Asking is trying: a file made and removed at once.
bool FolderWritable(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / L"velmora2-write-test.tmp";
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

} // namespace platform::windows
