/*
 * Checks the two ways of reporting an error that ends the game, using the recorded message boxes,
 * the log and the state of the window. FatalError formats a message, logs it, shows it and returns
 * the code it was given, while AudioError shows its text without logging. Listeners on the boxes
 * capture what holds while a box is up, since the window is gone once either call returns.
 */
#include "tests/graphics/graphics_test.h"
#include "platform/support/text.h"
#include "shell/error_box.h"

using namespace platform;
using namespace platform::literals;

TEST_F(GraphicsTest, FatalErrorShowsLogsDestroysTheWindowAndHandsTheCodeBack) {
    ResetLog();
    ASSERT_EQ(InitGraphics(mainWindow), 0);
    bool releasedBeforeTheBox = false;
    boxes_->SetListener([&](const headless::RecordedBox&) { releasedBeforeTheBox = directDraw == nullptr; });
    EXPECT_EQ(FatalError(mainWindow, DDERR_INVALIDMODE, "SetDisplayMode FAILED"), DDERR_INVALIDMODE);
    EXPECT_TRUE(releasedBeforeTheBox);
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].title, "Velmora 2");
    EXPECT_EQ(boxes_->Boxes()[0].text, "SetDisplayMode FAILED");
    EXPECT_EQ(boxes_->Boxes()[0].owner, mainWindow);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_EQ(LogLines().back(), std::string("Ошибка!!! "_cp1251) + "SetDisplayMode FAILED");

    // The second report of a failure comes after the window is gone.
    EXPECT_EQ(FatalError(mainWindow, E_FAIL, "CreateSurface FAILED"), E_FAIL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"SetDisplayMode FAILED", "CreateSurface FAILED"}));
}

TEST_F(GraphicsTest, FatalErrorCutsALongMessageTo127Characters) {
    ResetLog();
    std::string longText;
    // The running alphabet makes a cut at the wrong place or a shifted text visible.
    for (int i = 0; longText.size() < 200; ++i) {
        longText += static_cast<char>('a' + i % 26);
    }
    const std::string cut = longText.substr(0, 127);
    EXPECT_EQ(FatalError(mainWindow, E_FAIL, "%s", longText.c_str()), E_FAIL);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{cut});
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("Ошибка!!! "_cp1251) + cut});
}

TEST_F(GraphicsTest, AudioErrorHidesTheWindowShowsItsBoxAndDestroysTheWindow) {
    ResetLog();
    bool hiddenDuringTheBox = false;
    boxes_->SetListener([&](const headless::RecordedBox&) {
        // A destroyed window is not visible either, so IsWindow has to confirm that it still
        // exists and is merely hidden.
        hiddenDuringTheBox = IsWindow(mainWindow) && !GetWindowFacts(mainWindow).visible;
    });
    const char* text = "Не удалось создать звуковой буфер"_cp1251;
    AudioError(mainWindow, text);
    EXPECT_TRUE(hiddenDuringTheBox);
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].title, "Altoria 1.7");
    EXPECT_EQ(boxes_->Boxes()[0].text, text);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_TRUE(LogLines().empty());
}
