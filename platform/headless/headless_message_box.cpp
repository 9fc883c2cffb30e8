/*
 * Answers each message box with OK after recording it and telling the listener, if one is set.
 */
#include "platform/headless/headless_message_box.h"

#include <memory>

namespace platform::headless {

namespace {
std::unique_ptr<HeadlessMessageBoxes>& Installed() {
    static std::unique_ptr<HeadlessMessageBoxes> boxes;
    return boxes;
}
} // namespace

int HeadlessMessageBoxes::Show(WindowHandle owner, const char* text, const char* title, std::uint32_t style) {
    // A null title or text is stored as an empty string, since std::string cannot be built from
    // null.
    boxes_.push_back(RecordedBox{title ? title : "", text ? text : "", style, owner});
    if (listener_) {
        listener_(boxes_.back());
    }
    return IDOK;
}

HeadlessMessageBoxes& InstallMessageBoxes() {
    Installed() = std::make_unique<HeadlessMessageBoxes>();
    SetMessageBoxBackend(Installed().get());
    return *Installed();
}

void UninstallMessageBoxes() {
    // Detached before the recorder is destroyed.
    SetMessageBoxBackend(nullptr);
    Installed().reset();
}

} // namespace platform::headless
