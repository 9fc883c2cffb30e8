/*
 * Drives the game through scripted simulation runs and checks how it copes when its window,
 * keyboard or screen goes away and returns, and what a start writes to the log. A test passes
 * RunSim a name and a script with one command per line, and stops at once when the exit code is
 * not 0. It then reads back what the script left behind: states and screenshots by the label the
 * script gave them, or the log. The Russian texts carry the _cp1251 suffix because the log is
 * searched as bytes in that code page.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/support/text.h"
#include "tests/scenario/sim_run.h"

using namespace platform::literals;
using scenario::RunSim;

namespace {
// Indexes into the sprites of a state.
constexpr int kPlane = 2, kMenuCursor = 24;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}
} // namespace

TEST(WindowLife, MinimisingStopsFramesAndRestoringResumesThem) {
    const auto run = RunSim("minimise", "frames 2\ntap enter\nframes 10\nstate before\n"
                                        "minimise\nframes 100\nstate minimised\n"
                                        "restore\nframes 1\nstate restored\nframes 10\nstate after\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto before = run.State("before");
    const auto minimised = run.State("minimised");
    // The 100 frames asked for while minimised must leave the plane where it was. After restoring,
    // one frame alone must already move it.
    EXPECT_EQ(minimised.sprites[kPlane].x, before.sprites[kPlane].x) << "no frame ran while minimised";
    EXPECT_EQ(minimised["frameDeltaMs"], before["frameDeltaMs"]);
    const auto restored = run.State("restored");
    EXPECT_GT(restored.sprites[kPlane].x, minimised.sprites[kPlane].x) << "frames run again after restoring";
    EXPECT_EQ(restored["gameState"], 1);
    EXPECT_EQ(restored["level"], before["level"]);
    EXPECT_NE(run.State("after").sprites[kPlane].x, restored.sprites[kPlane].x);
}

TEST(WindowLife, TheMenuCursorStandsStillWhileMinimised) {
    // State a is taken one frame after minimising, so a change of the cursor up to that moment
    // does not count; the 50 frames that follow must add none.
    const auto run = RunSim("minimise-menu", "frames 5\nminimise\nframes 1\nstate a\nframes 50\nstate b\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.State("a").sprites[kMenuCursor].frame, run.State("b").sprites[kMenuCursor].frame);
}

TEST(WindowLife, ALostKeyboardSkipsOneUpdate) {
    const auto run = RunSim("lost-keyboard", "log\nframes 2\ntap enter\nframes 5\n"
                                             "fail GetDeviceState 1 DIERR_INPUTLOST\nframes 5\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string log = run.Log();
    EXPECT_EQ(Count(log, "Клавиатура потеряна "_cp1251), 1);
    const int frames = Count(log, "начало вывода спрайтов "_cp1251);
    const int updates = Count(log, "Время м/у кадрами="_cp1251);
    // The script asks for 2 + 5 + 5 frames and all 12 draw their sprites, the one with the lost
    // keyboard too, so 11 updates remain.
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(updates, frames - 1) << "the frame that found the keyboard lost had no update";
    // The frame after the loss reads the keyboard normally again.
    const auto lost = log.find("Клавиатура потеряна "_cp1251);
    const auto nextUpdate = log.find("Перемещение игрока"_cp1251, lost);
    const auto nextFrame = log.find("начало вывода спрайтов "_cp1251, lost);
    // Both searches start at the loss, so drawing has to come before the next update. A missing
    // update would give npos, the largest value, and pass this check; the next one rules that out.
    EXPECT_GT(nextUpdate, nextFrame);
    EXPECT_NE(nextUpdate, std::string::npos);
}

// The keyboard's acquire at start-up fails: the first poll finds it not
// acquired and asks again, so the menu answers from the next frame on.
TEST(WindowLife, AKeyboardWhoseFirstAcquireFailedIsAcquiredByAPoll) {
    const auto run = RunSim("unacquired-keyboard", "fail Keyboard.Acquire\nframes 20\ntap down\nframes 2\n"
                                                   "state a\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.State("a")["menuSelection"], 1);
}

TEST(WindowLife, TheLogOfAStartHoldsTheStartUpLinesInOrder) {
    const auto run = RunSim("startlog", "log\nframes 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string log = run.Log();
    // The last line belongs to closing, so the log has to cover the whole run and not just its
    // start.
    const std::string lines[] = {
        "Программа создана\r\n"_cp1251,
        "Главное окно программы создано\r\n"_cp1251,
        "Создан главный DirectDraw объект\r\n"_cp1251,
        "Устанавливлен экслюзивный режим\r\n"_cp1251,
        "Устанавлен видеорежим 800 600 16\r\n"_cp1251,
        "Создание графических поверхностей и графических объектов завершено\r\n"_cp1251,
        "Инициализация графики завершена\r\n"_cp1251,
        "Инициализация пользовательского ввода завершена\r\n"_cp1251,
        "Инициализация приложения завершена\r\n"_cp1251,
        "Зачистка и закрытие приложения завершена\r\n"_cp1251,
    };
    std::size_t at = 0;
    for (const auto& line : lines) {
        // Searching from the end of the line found before enforces the order, while other lines
        // may stand in between.
        const auto found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << platform::Cp1251ToUtf8(line);
        at = found + line.size();
    }
    EXPECT_EQ(log.find("проигрываем мелодию номер "_cp1251), std::string::npos)
        << "the title song starts without a log line";
}

TEST(WindowLife, AScreenLostInPlayComesBackWholeAtTheNextFrame) {
    // Both runs share these steps and the same calendar time, so the failed Flip is the one
    // difference between their pictures.
    const std::string start = "calendar 1700000000\nframes 2\ntap enter\nframes 10\n";
    const auto lost =
        RunSim("lost-screen", start + "fail Flip 1 DDERR_SURFACELOST\nframes 3\nscreenshot shot\n");
    const auto plain = RunSim("kept-screen", start + "frames 3\nscreenshot shot\n");
    ASSERT_EQ(lost.exitCode, 0) << lost.errors;
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    EXPECT_TRUE(lost.Screenshot("shot").rgb == plain.Screenshot("shot").rgb)
        << "every picture was loaded again into its lost surface";
}
