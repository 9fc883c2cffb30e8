#pragma once
// The browser backend: the page's canvas, keys, clocks, boxes and audio, and
// the songs' recordings, as one value of the backend contract.
#include <memory>

#include "platform/backend/backend.h"
#include "platform/web/web_clock.h"
#include "platform/web/web_desktop.h"
#include "platform/web/web_display.h"

namespace platform::web {

class WebBackend {
  public:
    WebBackend();
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // Every seam but the log folder and the listeners.
    Backend Contract();

  private:
    WebClock clock_;
    std::unique_ptr<MessageBoxBackend> boxes_;
    std::unique_ptr<WebDesktop> desktop_;
    WebDisplay display_;
    std::unique_ptr<AudioDevice> audio_;
};

} // namespace platform::web
