#pragma once
// The headless message boxes: each box is recorded, and closed at once as if
// its OK button had been pressed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/message_box.h"

namespace platform::headless {

struct RecordedBox {
    std::string title; // Windows-1251 bytes, as the game passed them
    std::string text;
    std::uint32_t style = 0;
    WindowHandle owner = nullptr;
};

class HeadlessMessageBoxes final : public MessageBoxBackend {
  public:
    using Listener = std::function<void(const RecordedBox&)>;

    int Show(WindowHandle owner, const char* text, const char* title, std::uint32_t style) override;

    const std::vector<RecordedBox>& Boxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }
    // Called for every box as it is shown (the scenario runner's event log).
    void SetListener(Listener listener) { listener_ = std::move(listener); }

  private:
    std::vector<RecordedBox> boxes_;
    Listener listener_;
};

// For a test that needs only the boxes: a fresh recorder installed as the
// message-box backend, then removed again.
HeadlessMessageBoxes& InstallMessageBoxes();
void UninstallMessageBoxes();

} // namespace platform::headless
