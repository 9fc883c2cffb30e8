#pragma once
// Game controllers through SDL's game controller API, read as the keys the
// game knows: the D-pad or the left stick as the arrows, A (the lower face
// button) as Space, Start as Enter, Back as Esc. Controllers may come and go
// while the game runs.
#include <SDL.h>

#include <vector>

#include "platform/services/dinput.h"

namespace platform::sdl {

class Controllers {
  public:
    Controllers();
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // Takes the controller events (plugged in, pulled out, buttons); false
    // for any other event. `backPressed` tells that Back went down.
    bool Handle(const SDL_Event& event, bool& backPressed);
    // Sets the bytes of the keys that the controllers' held buttons stand for.
    void AddHeldKeys(KeyboardState& keys) const;
    int Count() const { return static_cast<int>(open_.size()); }

  private:
    void Open(int deviceIndex);
    void Close(SDL_JoystickID instance);

    bool ready_ = false;
    std::vector<SDL_GameController*> open_;
};

} // namespace platform::sdl
