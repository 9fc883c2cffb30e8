#pragma once
// Where a script plays: the headless machine of the scenario tests, or the
// real desktop, where a recording is replayed for a player to watch.
#include <functional>
#include <string>

#include "platform/services/clock.h"

namespace sim {

class Stage {
  public:
    virtual ~Stage() = default;
    // The stage calls `pump` where the message loop asks the desktop for
    // events; with `wait` the loop blocks until something has been posted.
    virtual void SetPump(std::function<void(bool wait)> pump) = 0;
    // A key the script holds or lets go of, as the keyboard reads it.
    virtual void HoldKey(int keyCode, bool held) = 0;
    // The virtual clock has moved on to the next turn.
    virtual void TurnStarted(const platform::VirtualClock& clock) = 0;
    // Whether the run writes its files (events, log, state, screenshots).
    virtual bool WritesFiles() const = 0;
    virtual void WriteScreenshot(const std::string& path) = 0;
};

} // namespace sim
