/*
 * Defines the shared window handle, null until InitApp stores the created window.
 */
#include "shell/main_window.h"

platform::WindowHandle mainWindow = nullptr;
