/*
 * Exercises the DirectInput service on a headless desktop that stands in for the keyboard and
 * mouse. The fixture makes a shown window and a keyboard device with its format and cooperative
 * level set; tests then acquire it, change key or focus state through the desktop and window
 * calls, and look at the results of Poll and GetDeviceState. A device has to be acquired before it
 * can be read, and losing the focus undoes that.
 */
#include <gtest/gtest.h>

#include "platform/services/dinput.h"
#include "platform/support/fault.h"
#include "platform/backend/backend.h"
#include "platform/headless/headless_desktop.h"

using namespace platform;

namespace {
std::int64_t Procedure(WindowHandle w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class InputDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWindowSystem();
        WindowClass wc;
        wc.procedure = Procedure;
        wc.className = "Input";
        RegisterClassA(wc);
        window =
            CreateWindowExA(0, "Input", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        // The keyboard is a foreground device, so without a window that is shown and has the focus
        // Acquire would fail.
        ShowWindow(window, SW_SHOWDEFAULT);
        ASSERT_EQ(DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, &input), DI_OK);
        ASSERT_EQ(input->CreateDeviceEx(GUID_SysKeyboard, &keyboard), DI_OK);
        // Both calls come before Acquire, which refuses a device that has no data format.
        keyboard->SetDataFormat(c_dfDIKeyboard);
        keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    }
    void TearDown() override {
        if (keyboard) {
            keyboard->Release();
        }
        if (input) {
            input->Release();
        }
        ClearInjectedFailures();
        ResetWindowSystem();
    }

    headless::HeadlessDesktop desktop;
    // Declared after desktop and therefore destroyed before it, so the installed backend does not
    // point at a dead object.
    InstalledBackend installed{{.desktop = &desktop, .keyboard = &desktop}};
    WindowHandle window = nullptr;
    DirectInput* input = nullptr;
    DirectInputDevice* keyboard = nullptr;
};
} // namespace

TEST_F(InputDeviceTest, AnAcquiredKeyboardReadsTheHeldKeysByCode) {
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    desktop.HoldKey(DIK_SPACE, true);
    desktop.HoldKey(DIK_LEFT, true);
    KeyboardState keys{};
    ASSERT_EQ(keyboard->Poll(), DI_OK);
    // One byte for each of 256 key codes; the high bit, 0x80, means held.
    ASSERT_EQ(keyboard->GetDeviceState(256, keys.data()), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);
    EXPECT_EQ(keys[DIK_LEFT], 0x80);
    EXPECT_EQ(keys[DIK_RETURN], 0x00);
}

TEST_F(InputDeviceTest, LosingTheFocusLetsTheKeyboardGoUntilItIsAcquiredAgain) {
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    SetWindowDesktopState(window, true, false); // minimised
    EXPECT_LT(keyboard->Poll(), 0);
    EXPECT_EQ(keyboard->Acquire(), E_FAIL) << "a foreground device needs the focus";
    SetWindowDesktopState(window, false, true);
    EXPECT_LT(keyboard->Poll(), 0) << "restoring does not acquire by itself";
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->Poll(), DI_OK);
}

TEST_F(InputDeviceTest, AReadAfterALossReportsInputLost) {
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(keyboard->Poll(), DI_OK);
    // The focus goes and comes back between two reads. Having it again is not enough: the loss
    // still has to be reported, so that the caller knows to acquire again.
    SetWindowDesktopState(window, false, false);
    SetWindowDesktopState(window, false, true);
    KeyboardState keys{};
    EXPECT_EQ(keyboard->GetDeviceState(256, keys.data()), DIERR_INPUTLOST);
}

TEST_F(InputDeviceTest, WrongSizesAndUnformattedDevicesAreRefused) {
    KeyboardState keys{};
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // The size must be that of the format set on the device, not just any buffer.
    EXPECT_EQ(keyboard->GetDeviceState(16, keys.data()), E_INVALIDARG);
    DirectInputDevice* bare = nullptr;
    ASSERT_EQ(input->CreateDeviceEx(GUID_SysKeyboard, &bare), DI_OK);
    // This device was never given a data format.
    EXPECT_LT(bare->Acquire(), 0);
    bare->Release();
}

TEST_F(InputDeviceTest, AnExclusiveMouseIsCapturedWhileAcquired) {
    DirectInputDevice* mouse = nullptr;
    ASSERT_EQ(input->CreateDeviceEx(GUID_SysMouse, &mouse), DI_OK);
    mouse->SetDataFormat(c_dfDIMouse);
    mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    EXPECT_TRUE(desktop.MouseIsCaptured());
    // Released without an Unacquire, so the release itself has to let the captured mouse go.
    mouse->Release();
    EXPECT_FALSE(desktop.MouseIsCaptured());
}

TEST_F(InputDeviceTest, InjectedFailuresReachTheCaller) {
    InjectFailure("DirectInputCreateEx", 1, E_OUTOFMEMORY);
    DirectInput* other = nullptr;
    EXPECT_EQ(DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, &other), E_OUTOFMEMORY);
    EXPECT_EQ(other, nullptr);
}
