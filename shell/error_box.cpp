/*
 * Ends a failed start-up with a message box and the destruction of the window. FatalError also
 * releases graphics and input first, and WindowProc releases them again on WM_DESTROY, so both
 * release functions must bear a second call.
 */
#include "shell/error_box.h"

#include <cstdarg>
#include <cstdio>

#include "graphics/display.h"
#include "input/input.h"
#include "platform/services/message_box.h"
#include "platform/support/text.h"
#include "shell/log.h"

using namespace platform;
using namespace platform::literals;

HResult FatalError(WindowHandle window, HResult code, const char* format, ...) {
    char message[128];
    va_list args;
    va_start(args, format);
    // Longer text is cut to fit the buffer, its ending null included.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    ReleaseGraphics();
    ReleaseInput();
    MessageBoxA(window, message, "Velmora 2", MB_OK);
    LogMessage("%s%s", "Ошибка!!! "_cp1251, message);
    DestroyWindow(window);
    return code;
}

void AudioError(WindowHandle window, const char* text) {
    ShowWindow(window, SW_HIDE);
    MessageBoxA(window, text, "Altoria 1.7", MB_OK);
    DestroyWindow(window);
}
