/*
 * Turns the game's CP1251 title and text into UTF-8 and awaits the page's panel, so Show holds its
 * caller until the page's promise settles; a null string becomes an empty one.
 */
#include "platform/web/web_message_box.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/services/message_box.h"
#include "platform/support/text.h"

namespace platform::web {

namespace {

EM_ASYNC_JS(void, page_message_box, (const char* title, const char* text),
            { await Module.page.messageBox(UTF8ToString(title), UTF8ToString(text)); });

class PageMessageBoxes final : public MessageBoxBackend {
  public:
    int Show(WindowHandle, const char* text, const char* title, std::uint32_t) override {
        const std::string utf8Title = Cp1251ToUtf8(title ? title : "");
        const std::string utf8Text = Cp1251ToUtf8(text ? text : "");
        page_message_box(utf8Title.c_str(), utf8Text.c_str());
        // The page hands back no choice, so every box answers IDOK whatever its flags.
        return IDOK;
    }
};

} // namespace

std::unique_ptr<MessageBoxBackend> CreateMessageBoxes() {
    return std::make_unique<PageMessageBoxes>();
}

} // namespace platform::web
