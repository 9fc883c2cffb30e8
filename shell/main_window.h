#pragma once
#include "platform/services/window.h"

// The main window: empty until start-up creates it.
extern platform::WindowHandle mainWindow;
