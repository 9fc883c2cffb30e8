// A game controller on the real desktop backend, played with SDL's virtual
// joystick: what the game reads as keys, Back as Esc, plugging in and out.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "platform/backend/backend.h"
#include "platform/sdl/sdl_desktop.h"
#include "platform/services/dinput.h"
#include "platform/services/window.h"

namespace {

// Adds no behaviour of its own to the window. Drain takes messages straight off the queue and does
// not dispatch them.
std::int64_t QuietProcedure(platform::WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam) {
    return platform::DefWindowProcA(window, message, wParam, lParam);
}

// Installs one desktop object as both the desktop and the keyboard of the backend, with a window
// to receive its messages. Tests change a virtual joystick and read the effect by two routes:
// Drain for the key messages in the queue, Held for the keyboard state the game polls.
class Controller : public ::testing::Test {
  protected:
    void SetUp() override {
        // No screen needed: SDL's in-memory video, named, and controller
        // input even though that window never has the desktop's focus.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        platform::ResetWindowSystem();
        desktop = platform::sdl::OpenDesktop({.windowed = true});
        ASSERT_NE(desktop, nullptr);
        // The backend gets plain pointers to the desktop, so the desktop has to outlive it;
        // TearDown resets the two in that order.
        installed = std::make_unique<platform::InstalledBackend>(
            platform::Backend{.desktop = desktop.get(), .keyboard = desktop.get()});
        platform::WindowClass windowClass;
        windowClass.procedure = QuietProcedure;
        windowClass.className = "ControllerTest";
        platform::RegisterClassA(windowClass);
        window = platform::CreateWindowExA(0, "ControllerTest", "Controller test", platform::WS_POPUP, 0, 0,
                                           800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Throws away what creating the window queued, so that a test sees only its own messages.
        Drain();
    }
    void TearDown() override {
        // The joystick goes first, while the desktop is still there. TearDown also runs after a
        // failed assertion in SetUp, hence the check for a window that was never made.
        Unplug();
        if (window != nullptr) {
            platform::DestroyWindow(window);
        }
        installed.reset();
        desktop.reset();
        platform::ResetWindowSystem();
    }

    // The axis and button counts cover SDL's whole controller enums, so the tests can pass
    // SDL_CONTROLLER_ constants as joystick axis and button numbers.
    void Plug() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        virtualIndex = index;
    }
    // Does nothing when no joystick is open, so TearDown can call it after a test that has already
    // unplugged.
    void Unplug() {
        if (joystick != nullptr) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
            SDL_JoystickDetachVirtual(virtualIndex);
        }
    }
    // Everything that waits in the queue: the keys the messages bring.
    std::set<std::uint64_t> Drain() {
        // Pumping turns waiting SDL input into window messages, and PM_REMOVE empties the queue,
        // so the next call reports only what came later. Being a set, the result shows a key once
        // however many messages it had.
        platform::CurrentWindowBackend().PumpEvents(false);
        std::set<std::uint64_t> keys;
        platform::Message message;
        while (platform::PeekMessageA(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
            if (message.message == platform::WM_KEYDOWN) {
                keys.insert(message.wParam);
            }
        }
        return keys;
    }
    // The keys the game would see held now.
    std::set<int> Held() {
        // SDL applies virtual joystick changes only when it updates, so events are pumped before
        // the state is read. The key messages found on the way are lost to a later Drain.
        Drain();
        platform::KeyboardState state{};
        platform::CurrentInputBackend().ReadKeyboard(state);
        std::set<int> held;
        for (std::size_t i = 0; i < state.size(); ++i) {
            // The high bit marks a key as down; the index is its DIK code.
            if (state[i] & 0x80) {
                held.insert(static_cast<int>(i));
            }
        }
        return held;
    }

    std::unique_ptr<platform::sdl::SdlDesktop> desktop;
    std::unique_ptr<platform::InstalledBackend> installed;
    platform::WindowHandle window = nullptr;
    SDL_Joystick* joystick = nullptr;
    int virtualIndex = -1;
};

TEST_F(Controller, ButtonsAndTheLeftStickAreTheGamesKeys) {
    Plug();
    EXPECT_EQ(Held(), std::set<int>{});
    struct Case {
        const char* what;
        int button; // -1: none
        int axis;
        Sint16 value;
        std::set<int> keys;
    };
    // A row drives either a button or an axis, and a button of -1 selects the axis. The value 8000
    // is about a quarter of the stick's travel and must not count as a direction.
    const Case cases[] = {
        {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, {platform::DIK_UP}},
        {"D-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0, {platform::DIK_DOWN}},
        {"D-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, {platform::DIK_LEFT}},
        {"D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, {platform::DIK_RIGHT}},
        {"A", SDL_CONTROLLER_BUTTON_A, -1, 0, {platform::DIK_SPACE}},
        {"Start", SDL_CONTROLLER_BUTTON_START, -1, 0, {platform::DIK_RETURN}},
        {"Back", SDL_CONTROLLER_BUTTON_BACK, -1, 0, {platform::DIK_ESCAPE}},
        {"B", SDL_CONTROLLER_BUTTON_B, -1, 0, {}},
        {"stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -30000, {platform::DIK_UP}},
        {"stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 30000, {platform::DIK_DOWN}},
        {"stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -30000, {platform::DIK_LEFT}},
        {"stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 30000, {platform::DIK_RIGHT}},
        {"stick a little down", -1, SDL_CONTROLLER_AXIS_LEFTY, 8000, {}},
        {"right stick", -1, SDL_CONTROLLER_AXIS_RIGHTY, -30000, {}},
    };
    // Each input is let go and checked before the next, so a key that stuck would be reported
    // under the case that caused it.
    for (const auto& c : cases) {
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(joystick, c.button, 1);
        } else {
            SDL_JoystickSetVirtualAxis(joystick, c.axis, c.value);
        }
        EXPECT_EQ(Held(), c.keys) << c.what;
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(joystick, c.button, 0);
        } else {
            SDL_JoystickSetVirtualAxis(joystick, c.axis, 0);
        }
        EXPECT_EQ(Held(), std::set<int>{}) << c.what << " let go";
    }
}

TEST_F(Controller, BackSendsEscAsTheKeyboardsEscDoesAndNothingElseSendsAMessage) {
    Plug();
    Drain();
    // Start and A are keys the game finds by polling; they must not also arrive as WM_KEYDOWN.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(Drain(), std::set<std::uint64_t>{});
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_BACK, 1);
    EXPECT_EQ(Drain(), std::set<std::uint64_t>{platform::VK_ESCAPE});
    // Held, Back does not repeat; pressed again, it does.
    EXPECT_EQ(Drain(), std::set<std::uint64_t>{});
    // The release needs a Drain of its own: set to 0 and back to 1 between two updates, the button
    // would look as if it had never moved.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_BACK, 0);
    Drain();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_BACK, 1);
    EXPECT_EQ(Drain(), std::set<std::uint64_t>{platform::VK_ESCAPE});
}

TEST_F(Controller, AControllerPluggedInWhileTheGameRunsWorksAndPulledOutLeavesNoKeyHeld) {
    EXPECT_EQ(Held(), std::set<int>{});
    Plug();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(Held(), std::set<int>{platform::DIK_SPACE});
    // The id is read now because Unplug closes the handle it comes from. A is still down at that
    // point, so nothing but the removal itself can free Space.
    const SDL_JoystickID pulled = SDL_JoystickInstanceID(joystick);
    Unplug();
    EXPECT_EQ(Held(), std::set<int>{}) << "a pulled controller must not leave Space held";
    // SDL finds a joystick by its id only while someone has it open. The test's own handle is
    // closed, so a result here would be another holder's.
    EXPECT_EQ(SDL_JoystickFromInstanceID(pulled), nullptr) << "the game still holds the pulled controller open";
    Plug();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    EXPECT_EQ(Held(), std::set<int>{platform::DIK_RETURN});
}

} // namespace
