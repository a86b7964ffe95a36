// Zoom fitting for image windows. The ratios are exact integer arithmetic in
// 64 bits: 100 * X / width is the requested zoom itself unless X was clamped
// to a limit, and working it out in doubles would turn 111 % into 110.999…
// and truncate it to 110. Products of sizes cannot overflow either.
#include "image/pure/zoom_fit.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Client extent of `size` pixels at `zoom` percent, truncated toward zero.
int64_t ZoomedExtent(int size, int64_t zoom) { return zoom * size / 100; }

// ceil(a / b) for b > 0, any sign of a.
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// truncate(100 * X / size), X being size * zoom / 100 kept within [1, max].
int64_t AxisZoom(int size, int zoom, int max) {
  int64_t product = int64_t(size) * zoom;  // 100 * X before clamping
  if (product > int64_t(max) * 100) return int64_t(max) * 100 / size;
  if (product < 100) return 100 / size;
  return zoom;
}

}  // namespace

ZoomFit FitZoomToLimits(int width, int height, int zoom, const SizeLimits& limits) {
  const ZoomFit none{0, 0, 0, 0};
  if (width < 1 || height < 1 || limits.max_width < 1 || limits.max_height < 1) return none;

  int64_t z = std::min(AxisZoom(width, zoom, limits.max_width), AxisZoom(height, zoom, limits.max_height));
  int64_t w = ZoomedExtent(width, z);
  int64_t h = ZoomedExtent(height, z);

  if (w < limits.min_width || h < limits.min_height) {
    // Too small for a window: the smallest zoom that meets both minimums.
    z = std::max(CeilDiv(int64_t(limits.min_width) * 100, width), CeilDiv(int64_t(limits.min_height) * 100, height));
    w = ZoomedExtent(width, z);
    h = ZoomedExtent(height, z);
    if (w > limits.max_width || h > limits.max_height) return none;
  }
  if (z > INT_MAX) return none;
  return ZoomFit{1, int(z), int(w), int(h)};
}
