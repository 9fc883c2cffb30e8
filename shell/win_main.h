#pragma once
// The entry point, the main window's procedure and the frame loop.
#include <cstdint>

#include "platform/services/window.h"

extern std::int32_t appActive;
// Set when a start-up step failed: the process then ends with a non-zero code.
extern std::int32_t appStartFailed;

int WinMain(platform::InstanceHandle instance, platform::InstanceHandle previousInstance,
            const char* commandLine, int showCommand);
int InitApp(platform::InstanceHandle instance, int showCommand);
std::int64_t WindowProc(platform::WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                        std::int64_t lParam);
void RunFrame();
