// Window snapping: placeholder until the snapping geometry lands.
#include "core/platform.h"
#include "core/vornix_core.h"

void RebuildSnapList() {}
void SnapMovingWindow(HWND, RECT*) {}
