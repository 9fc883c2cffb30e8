/*
 * Hands message boxes to the installed backend, or to a built-in one that prints to standard error
 * and answers IDOK at once.
 */
#include "platform/services/message_box.h"

#include <cstdio>
#include <string>

#include "platform/support/fault.h"
#include "platform/support/text.h"

namespace platform {

namespace {
class StandardErrorBox final : public MessageBoxBackend {
  public:
    int Show(WindowHandle, const char* text, const char* title, std::uint32_t) override {
        // A null title or text prints as an empty string.
        std::fprintf(stderr, "%s: %s\n", Cp1251ToUtf8(title ? title : "").c_str(),
                     Cp1251ToUtf8(text ? text : "").c_str());
        return IDOK;
    }
};
StandardErrorBox standardErrorBox;
// Not owned here: a backend has to outlive its installation.
MessageBoxBackend* boxes = nullptr;
} // namespace

void SetMessageBoxBackend(MessageBoxBackend* backend) {
    boxes = backend;
}

int MessageBoxA(WindowHandle owner, const char* text, const char* title, std::uint32_t style) {
    if (InjectedFailure("MessageBoxA", E_FAIL)) {
        return 0; // no box was shown
    }
    return (boxes ? *boxes : static_cast<MessageBoxBackend&>(standardErrorBox))
        .Show(owner, text, title, style);
}

} // namespace platform
