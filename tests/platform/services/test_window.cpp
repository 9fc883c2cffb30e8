/*
 * Checks window calls through a window procedure that logs the messages it receives. Procedure
 * appends to the shared vector seen and answers WM_DESTROY with PostQuitMessage, leaving other
 * messages to DefWindowProcA. The fixture resets the window system, empties the log and registers
 * the class before a test body runs, so a test can read seen as its own history.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/services/window.h"

using namespace platform;

namespace {
std::vector<std::uint32_t> seen;

std::int64_t Procedure(WindowHandle w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    seen.push_back(m);
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWindowSystem();
        seen.clear();
        WindowClass wc;
        wc.procedure = Procedure;
        wc.className = "Test";
        ASSERT_TRUE(RegisterClassA(wc));
    }
    void TearDown() override { ResetWindowSystem(); }
};
} // namespace

TEST_F(WindowTest, CreationShowingAndDestructionSendTheirMessagesInsideTheCall) {
    WindowHandle w =
        CreateWindowExA(0, "Test", "t", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_CREATE}));
    ShowWindow(w, SW_SHOWDEFAULT);
    EXPECT_EQ(seen.back(), WM_ACTIVATE);
    EXPECT_TRUE(GetWindowFacts(w).foreground);
    DestroyWindow(w);
    EXPECT_EQ(seen.back(), WM_DESTROY);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, CloseGoesThroughTheQueueAndEndsInQuit) {
    WindowHandle w =
        CreateWindowExA(0, "Test", "t", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(PostMessageA(w, WM_CLOSE, 0, 0));
    Message m;
    // PM_NOREMOVE leaves WM_CLOSE queued, so the GetMessageA below still finds it.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_CLOSE);
    // One dispatch runs the whole chain: DefWindowProcA destroys the window on WM_CLOSE, which
    // sends WM_DESTROY, and Procedure then asks for the quit.
    DispatchMessageA(&m);
    EXPECT_FALSE(IsWindow(w));
    // GetMessageA returns 0 for WM_QUIT, which is what ends a message loop.
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowTest, UnknownClassGivesNoWindow) {
    EXPECT_EQ(CreateWindowExA(0, "Other", "t", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}
