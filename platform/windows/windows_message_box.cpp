/*
 * Puts up an error box and holds the caller until the player has closed it. Text and title pass
 * through UTF-8 on their way to UTF-16, and a null pointer counts as an empty string.
 */
#include "platform/windows/windows_message_box.h"

#include <string>

#include "platform/support/text.h"
#include "platform/windows/windows_desktop.h"

#include <windows.h>

namespace platform::windows {

namespace {
std::wstring Utf16(const char* cp1251) {
    const std::string utf8 = Cp1251ToUtf8(cp1251 != nullptr ? cp1251 : "");
    // MultiByteToWideChar fails on a length of zero, so empty text never reaches it.
    if (utf8.empty()) {
        return {};
    }
    // This call only measures. The length passed leaves out the terminator, so n does too: two
    // Cyrillic letters are 4 bytes in and n = 2.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// A modal box: MessageBoxW returns when the player has closed it.
class Boxes final : public MessageBoxBackend {
  public:
    int Show(WindowHandle, const char* text, const char* title, std::uint32_t) override {
        HWND owner = static_cast<HWND>(DesktopWindow());
        const std::wstring wideText = Utf16(text);
        const std::wstring wideTitle = Utf16(title);
        ::MessageBoxW(owner != nullptr && ::IsWindowVisible(owner) ? owner : nullptr, wideText.c_str(),
                      wideTitle.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return IDOK;
    }
};
} // namespace

std::unique_ptr<MessageBoxBackend> CreateMessageBoxes() {
    return std::make_unique<Boxes>();
}

} // namespace platform::windows
