/*
 * Creates the main window, brings up graphics, input, music and sound in that order, then
 * alternates between messages and frames. InitApp returns non-zero only when there is no window;
 * other failures are kept in `appStartFailed`, and the message loop still runs until WM_QUIT.
 * WindowProc drives the rest: WM_ACTIVATE sets `appActive`, which lets frames run, and WM_DESTROY
 * releases the subsystems and posts the quit that ends WinMain.
 */
#include "shell/win_main.h"

#include "audio/audio_cues.h"
#include "core/city.h"
#include "core/game_state.h"
#include "graphics/display.h"
#include "graphics/scene.h"
#include "input/input.h"
#include "platform/support/text.h"
#include "shell/log.h"
#include "shell/main_window.h"

using namespace platform::literals;

// Stays 0 until the first WM_ACTIVATE, so no frame is drawn before the window has been activated.
std::int32_t appActive = 0;
std::int32_t appStartFailed = 0;

std::int64_t WindowProc(platform::WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                        std::int64_t lParam) {
    switch (message) {
    case platform::WM_CREATE:
        LogMessage("%s", "Программа создана"_cp1251);
        return 0;
    case platform::WM_DESTROY:
        ReleaseGraphics();
        ReleaseInput();
        ReleaseMusic();
        ReleaseSound();
        // Puts WM_QUIT in the queue with code 0, which WinMain returns unless a start-up step
        // failed.
        platform::PostQuitMessage(0);
        LogMessage("%s", "Зачистка и закрытие приложения завершена"_cp1251);
        return 0;
    case platform::WM_ACTIVATE:
        // The high word is non-zero while the window is minimised; frames then stop and input is
        // told.
        appActive = platform::HighWord(wParam) == 0 ? 1 : 0;
        SetInputActive(appActive);
        return 0;
    case platform::WM_SETCURSOR:
        platform::SetCursor(nullptr);
        // A non-zero answer ends the handling of the message, so the class's arrow cursor is not
        // put back over the hidden one.
        return 1;
    case platform::WM_KEYDOWN:
        if (wParam == platform::VK_ESCAPE) {
            HandleEscape();
            return 0;
        }
        return platform::DefWindowProcA(window, message, wParam, lParam);
    default:
        return platform::DefWindowProcA(window, message, wParam, lParam);
    }
}

int InitApp(platform::InstanceHandle instance, int showCommand) {
    platform::WindowClass windowClass;
    windowClass.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
    windowClass.procedure = WindowProc;
    windowClass.classExtra = 0;
    windowClass.windowExtra = 0;
    windowClass.instance = instance;
    windowClass.icon = platform::LoadIconA(nullptr, 32641);
    windowClass.cursor = platform::LoadCursorA(nullptr, platform::IDC_ARROW);
    windowClass.background = platform::GetStockObject(platform::BLACK_BRUSH);
    windowClass.menuName = "Velmora2";
    // CreateWindowExA finds the class by this name, so the two must match. The title, "Velmora 2"
    // with a space, is separate.
    windowClass.className = "Velmora2";
    platform::RegisterClassA(windowClass);

    mainWindow = platform::CreateWindowExA(
        platform::WS_EX_TOPMOST, "Velmora2", "Velmora 2", platform::WS_POPUP, 0, 0,
        platform::GetSystemMetrics(platform::SM_CXSCREEN), platform::GetSystemMetrics(platform::SM_CYSCREEN),
        nullptr, nullptr, instance, nullptr);
    if (mainWindow == nullptr) {
        appStartFailed = 1;
        return 1;
    }
    platform::ShowWindow(mainWindow, showCommand);
    platform::UpdateWindow(mainWindow);
    platform::SetFocus(mainWindow);
    LogMessage("%s", "Главное окно программы создано"_cp1251);

    if (InitGraphics(mainWindow) != 0) {
        appStartFailed = 1;
        return 0;
    }
    LogMessage("%s", "Инициализация графики завершена"_cp1251);
    if (InitInput(mainWindow) != 0) {
        appStartFailed = 1;
        return 0;
    }
    LogMessage("%s", "Инициализация пользовательского ввода завершена"_cp1251);
    // Without music the function returns before InitSound, so sound effects are not started
    // either. This is not counted as a failed start.
    if (!InitMusic(mainWindow)) {
        return 0; // the game runs silent
    }
    if (!InitSound(mainWindow)) {
        appStartFailed = 1;
    }
    return 0;
}

void RunFrame() {
    // Input is polled before the city is updated and drawn, so the frame can show what was just
    // pressed.
    PollInput();
    GenerateCity();
    DrawScene();
}

int WinMain(platform::InstanceHandle instance, platform::InstanceHandle, const char*, int showCommand) {
    if (InitApp(instance, showCommand) != 0) {
        return 1; // no window: nothing could start
    }
    LogMessage("%s", "Инициализация приложения завершена"_cp1251);
    platform::Message message;
    for (;;) {
        // Only looks at the queue; GetMessageA then removes the message and returns 0 for WM_QUIT.
        // Frames run when no message is waiting, so pending messages always go first.
        if (platform::PeekMessageA(&message, nullptr, 0, 0, platform::PM_NOREMOVE)) {
            if (platform::GetMessageA(&message, nullptr, 0, 0) == 0) {
                // A failed start-up must not look like a normal exit.
                return appStartFailed ? 1 : static_cast<int>(message.wParam);
            }
            platform::TranslateMessage(&message);
            platform::DispatchMessageA(&message);
        } else if (appActive == 1) {
            RunFrame();
        } else {
            // Sleeps until a message arrives, so an inactive game does not spin the processor.
            platform::WaitMessage();
        }
    }
}
