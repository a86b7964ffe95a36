// Zoom fitting for image windows: double arithmetic as the window sizes are
// ratios of screen metrics; products of sizes are formed in 64 bits so that
// huge images or zooms cannot overflow.
#include "image/pure/zoom_fit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Client extent of `size` pixels at `zoom` percent, truncated toward zero.
int64_t ZoomedExtent(int size, int zoom) { return int64_t(zoom) * size / 100; }

}  // namespace

ZoomFit FitZoomToLimits(int width, int height, int zoom, const SizeLimits& limits) {
  const ZoomFit none{0, 0, 0, 0};
  if (width < 1 || height < 1 || limits.max_width < 1 || limits.max_height < 1) return none;

  double x = double(int64_t(width) * zoom) / 100.0;
  if (x > limits.max_width) x = limits.max_width;
  if (x < 1) x = 1;
  double y = double(int64_t(height) * zoom) / 100.0;
  if (y > limits.max_height) y = limits.max_height;
  if (y < 1) y = 1;

  double best = std::min(100.0 * x / width, 100.0 * y / height);
  if (best >= double(INT_MAX)) return none;
  int z = int(best);
  int64_t w = ZoomedExtent(width, z);
  int64_t h = ZoomedExtent(height, z);

  if (w < limits.min_width || h < limits.min_height) {
    // Too small for a window: the smallest zoom that meets both minimums.
    double p = std::ceil(100.0 * limits.min_width / width);
    double q = std::ceil(100.0 * limits.min_height / height);
    double raised = std::max(p, q);
    if (raised >= double(INT_MAX)) return none;
    z = int(raised);
    w = ZoomedExtent(width, z);
    h = ZoomedExtent(height, z);
    if (w > limits.max_width || h > limits.max_height) return none;
  }
  return ZoomFit{1, z, int(w), int(h)};
}
