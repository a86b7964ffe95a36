// Placeholder until the zoom fitting lands; delete this file then.
#include "image/pure/zoom_fit.h"
ZoomFit FitZoomToLimits(int, int, int, const SizeLimits&) { return ZoomFit{0, 0, 0, 0}; }
