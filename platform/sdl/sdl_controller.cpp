/*
 * Turns controller events and held buttons into the game's keyboard input. Handle follows devices
 * as they come and go and reports a press of Back, while AddHeldKeys polls the open controllers
 * and marks their keys as held. Both work on open_, which holds each controller once and owns the
 * handles until they are closed.
 */
#include "platform/sdl/sdl_controller.h"

#include <algorithm>

#include "platform/sdl/sdl_init.h"

namespace platform::sdl {

namespace {

// Half way: a stick resting off centre or a light touch moves nothing.
constexpr Sint16 kStickThreshold = 16384;

struct ButtonKey {
    SDL_GameControllerButton button;
    int key;
};
constexpr ButtonKey kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, DIK_UP},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, DIK_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, DIK_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, DIK_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, DIK_SPACE},        {SDL_CONTROLLER_BUTTON_START, DIK_RETURN},
    {SDL_CONTROLLER_BUTTON_BACK, DIK_ESCAPE},
};

// 0x80 is the bit DirectInput sets for a key that is down.
void Hold(KeyboardState& keys, int key) {
    keys[static_cast<std::size_t>(key)] = 0x80;
}

} // namespace

Controllers::Controllers() : ready_(AcquireSubsystems(SDL_INIT_GAMECONTROLLER)) {}

// The handles are closed while the subsystem is still held; a failed start holds nothing to
// release.
Controllers::~Controllers() {
    for (SDL_GameController* c : open_) {
        SDL_GameControllerClose(c);
    }
    if (ready_) {
        ReleaseSubsystems(SDL_INIT_GAMECONTROLLER);
    }
}

void Controllers::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return;
    }
    // The same device may be announced twice (present at start and added).
    if (std::find(open_.begin(), open_.end(), controller) != open_.end()) {
        // SDL returned the same handle with its reference count raised; this drops only the extra
        // reference.
        SDL_GameControllerClose(controller);
        return;
    }
    open_.push_back(controller);
}

void Controllers::Close(SDL_JoystickID instance) {
    const auto it = std::find_if(open_.begin(), open_.end(), [instance](SDL_GameController* c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == instance;
    });
    if (it != open_.end()) {
        SDL_GameControllerClose(*it);
        open_.erase(it);
    }
}

// An added event carries a device index, a removed one an instance id, hence the different
// parameters of Open and Close. Button releases and stick moves are taken without effect, since
// AddHeldKeys polls the state.
bool Controllers::Handle(const SDL_Event& event, bool& backPressed) {
    backPressed = false;
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        Open(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        Close(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
        backPressed = event.cbutton.button == SDL_CONTROLLER_BUTTON_BACK;
        return true;
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        return true;
    default:
        return false;
    }
}

// Only sets bytes, so several controllers and the keyboard add up; the caller clears the array
// first. The axes are tested separately: x at -20000 with y at 17000 holds Left and Down together.
void Controllers::AddHeldKeys(KeyboardState& keys) const {
    for (SDL_GameController* c : open_) {
        for (const auto& b : kButtons) {
            if (SDL_GameControllerGetButton(c, b.button) != 0) {
                Hold(keys, b.key);
            }
        }
        const Sint16 x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        const Sint16 y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        if (y <= -kStickThreshold) {
            Hold(keys, DIK_UP);
        } else if (y >= kStickThreshold) {
            Hold(keys, DIK_DOWN);
        }
        if (x <= -kStickThreshold) {
            Hold(keys, DIK_LEFT);
        } else if (x >= kStickThreshold) {
            Hold(keys, DIK_RIGHT);
        }
    }
}

} // namespace platform::sdl
