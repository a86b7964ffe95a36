// Placeholders for image functions not written yet. Remove each one as its
// real implementation lands; delete this file when it is empty.
#include "core/platform.h"
#include "image/image.h"

COLORREF vnx_custom_colours[16];
HMENU BuildImageMenu(HWND) { return CreatePopupMenu(); }
HMENU BuildImageToolMenu(unsigned) { return CreatePopupMenu(); }
