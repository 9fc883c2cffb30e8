#pragma once
// The per-frame update: the time since the last update, then the work of the
// screen being shown.

// The six key flags, each nonzero while its key is held.
void UpdateGame(int left, int right, int up, int down, int fire, int enter);
