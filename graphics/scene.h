#pragma once
// Drawing each frame: every visible sprite slot in slot order, the city in
// place of the brick slot during play, then the flip.
#include "platform/support/result.h"

// DD_OK when the frame was shown, or dropped after a successful restore;
// otherwise the result that ended the frame.
platform::HResult DrawScene();
platform::HResult FlipScreen();
// Restores the flip chain and every sprite surface and reloads their bitmaps.
platform::HResult RestoreSurfaces();
