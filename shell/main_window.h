#pragma once
#include "platform/window.h"

// The main window: empty until start-up creates it.
extern platform::WindowHandle mainWindow;
