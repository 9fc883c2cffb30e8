/*
 * Keeps the current display output, falling back to a built-in one that accepts every call and
 * shows nothing.
 */
#include "platform/services/display_output.h"

namespace platform {

namespace {
class NoDisplay final : public DisplayOutput {
  public:
    HResult Open(std::int32_t, std::int32_t) override { return DD_OK; }
    void Present(const Frame&) override {}
    void Close() override {}
};
NoDisplay noDisplay;
DisplayOutput* output = nullptr;
} // namespace

void SetDisplayOutput(DisplayOutput* o) {
    // Not owned: it must outlive its use here.
    output = o;
}

DisplayOutput& CurrentDisplayOutput() {
    return output ? *output : static_cast<DisplayOutput&>(noDisplay);
}

} // namespace platform
