/*
 * Brings up DirectMusic, loads every song into a shared array of segments and plays them through a
 * single performance. InitMusic sets the order: COM, the loader, LoadSongs, the performance,
 * InitPerformance, the repeat counts, then the first song. A step that fails returns false at once
 * and leaves what was already created in the globals, where ReleaseMusic finds it. PlaySong and
 * StopMusic work on the same globals and test the performance for null, so a call after
 * ReleaseMusic reaches no released object.
 */
#include "audio/music.h"

#include <cstdint>
#include <cwchar>
#include <vector>

#include "platform/services/current_directory.h"
#include "platform/support/text.h"
#include "shell/log.h"

using namespace platform::literals;

platform::IDirectMusicLoader* musicLoader = nullptr;
platform::IDirectMusicPerformance* musicPerformance = nullptr;
platform::IDirectMusicSegment* songSegments[kSongCount] = {};

namespace {
constexpr std::uint32_t kRepeatWithoutEnd = 0xFFFFFFFFu;
} // namespace

bool InitMusic(platform::WindowHandle /*window*/) {
    if (platform::Failed(platform::CoInitialize(nullptr))) {
        return false;
    }
    if (platform::Failed(platform::CoCreateInstance(platform::CLSID_DirectMusicLoader, nullptr,
                                                    platform::CLSCTX_INPROC, platform::IID_IDirectMusicLoader,
                                                    &musicLoader))) {
        return false;
    }
    if (!LoadSongs()) {
        return false;
    }
    if (platform::Failed(platform::CoCreateInstance(
            platform::CLSID_DirectMusicPerformance, nullptr, platform::CLSCTX_INPROC,
            platform::IID_IDirectMusicPerformance, &musicPerformance))) {
        return false;
    }
    if (!InitPerformance()) {
        return false;
    }
    // The repeat count is kept in the segment, so it is set once here, before the first
    // PlaySegment, and PlaySong need not pass it.
    for (int song = 0; song < kSongCount; ++song) {
        if (platform::Failed(songSegments[song]->SetRepeats(kRepeatWithoutEnd))) {
            return false;
        }
    }
    // The title song starts directly: no musicOn check and no log line.
    return platform::Succeeded(
        musicPerformance->PlaySegment(songSegments[0], platform::DMUS_SEGF_BEAT, 0, nullptr));
}

bool LoadSongs() {
    // The folder is taken at its real length: a fixed buffer of MAX_PATH would
    // leave a deeper working directory without music and sound. Zeroed, so a
    // directory that grew between the two calls reads as an empty path.
    const std::uint32_t size = platform::GetCurrentDirectoryA(0, nullptr) + 1;
    // Even if the first call returns 0, size is 1, so both buffers hold at least a terminator.
    std::vector<char> currentDirectory(size, '\0');
    platform::GetCurrentDirectoryA(size, currentDirectory.data());
    // Each byte becomes the wide character of the same value: the default C
    // locale's conversion, written out because this C library's C locale
    // refuses bytes above 127.
    std::vector<wchar_t> searchDirectory(size, L'\0');
    for (std::uint32_t i = 0; i < size && currentDirectory[i] != '\0'; ++i) {
        // The step through unsigned char matters where char is signed: byte 0xE0 would otherwise
        // widen as -32 instead of 0x00E0.
        searchDirectory[i] = static_cast<wchar_t>(static_cast<unsigned char>(currentDirectory[i]));
    }
    // Set before the loop because the loader looks up the plain file names in songFiles against
    // this folder.
    if (platform::Failed(musicLoader->SetSearchDirectory(platform::GUID_DirectMusicAllTypes,
                                                         searchDirectory.data(), false))) {
        return false;
    }
    for (int song = 0; song < kSongCount; ++song) {
        platform::DMUS_OBJECTDESC description;
        // Only the fields flagged here are read by the loader; here they are the class and the
        // file name.
        description.validData = platform::DMUS_OBJ_CLASS | platform::DMUS_OBJ_FILENAME;
        description.guidClass = platform::CLSID_DirectMusicSegment;
        std::wcscpy(description.fileName, songFiles[song]);
        if (platform::Failed(musicLoader->GetObject(&description, platform::IID_IDirectMusicSegment,
                                                    &songSegments[song]))) {
            // Segments loaded before the failure stay in songSegments until ReleaseMusic.
            return false;
        }
    }
    return true;
}

bool InitPerformance() {
    if (platform::Failed(musicPerformance->Init(nullptr, nullptr, nullptr))) {
        return false;
    }
    const std::int32_t autoDownload = 1;
    const std::int32_t masterVolume = 500;
    const float masterTempo = 0.0f;
    // Each value is passed by address with its size; all three locals are four bytes wide. Only
    // Init and AddPort decide this function's result.
    musicPerformance->SetGlobalParam(platform::GUID_PerfAutoDownload, &autoDownload, 4);
    musicPerformance->SetGlobalParam(platform::GUID_PerfMasterVolume, &masterVolume, 4);
    musicPerformance->SetGlobalParam(platform::GUID_PerfMasterTempo, &masterTempo, 4);
    // A null port asks for the default one; without a port the performance has nowhere to send its
    // notes.
    return platform::Succeeded(musicPerformance->AddPort(nullptr));
}

// Music switched off counts as success, even with no performance. Otherwise song must be a valid
// index into songSegments, from 0 to kSongCount - 1.
bool PlaySong(int song) {
    if (musicOn == 0) {
        return true;
    }
    if (musicPerformance == nullptr) {
        return false;
    }
    musicPerformance->Stop(nullptr, nullptr, 0, 0);
    if (platform::Failed(
            musicPerformance->PlaySegment(songSegments[song], platform::DMUS_SEGF_BEAT, 0, nullptr))) {
        return false;
    }
    LogMessage("%s%d", "проигрываем мелодию номер "_cp1251, song);
    return true;
}

// Does not look at musicOn, so a song can still be stopped after the flag has been cleared.
void StopMusic() {
    if (musicPerformance != nullptr) {
        musicPerformance->Stop(nullptr, nullptr, 0, 0);
    }
}

void ReleaseMusic() {
    for (auto& segment : songSegments) {
        if (segment != nullptr) {
            segment->Release();
            segment = nullptr;
        }
    }
    if (musicPerformance != nullptr) {
        // Playback ends and CloseDown runs before the last reference is dropped, the order
        // DirectMusic requires.
        musicPerformance->Stop(nullptr, nullptr, 0, 0);
        musicPerformance->CloseDown();
        musicPerformance->Release();
        musicPerformance = nullptr;
    }
    if (musicLoader != nullptr) {
        musicLoader->Release();
        musicLoader = nullptr;
    }
    // Comes last because the objects above are COM objects. It balances the CoInitialize in
    // InitMusic and runs even when all pointers are already null.
    platform::CoUninitialize();
}
