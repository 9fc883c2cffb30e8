/*
 * Shows a message as an SDL error box over the desktop window, after turning its Windows-1251 text
 * into UTF-8, and prints it to standard error when SDL reports failure.
 */
#include "platform/sdl/sdl_message_box.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/sdl/sdl_desktop.h"
#include "platform/services/message_box.h"
#include "platform/support/text.h"

namespace platform::sdl {

namespace {
// A modal box: SDL's call returns when the player has closed it.
class SdlMessageBoxes final : public MessageBoxBackend {
  public:
    int Show(WindowHandle, const char* text, const char* title, std::uint32_t) override {
        const std::string utf8Title = Cp1251ToUtf8(title ? title : "");
        const std::string utf8Text = Cp1251ToUtf8(text ? text : "");
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8Title.c_str(), utf8Text.c_str(),
                                     DesktopWindow()) != 0) {
            std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
        }
        // The style argument is ignored and the box offers no choice, so the answer is IDOK
        // whether it was shown or printed.
        return IDOK;
    }
};

} // namespace

std::unique_ptr<MessageBoxBackend> CreateMessageBoxes() {
    return std::make_unique<SdlMessageBoxes>();
}

} // namespace platform::sdl
