// The measurement loop's readings for frames of any size, the plain way; the
// per-pixel maths is the loop's own (beam_analysis.h).
#include "app/pure/frame_readings.h"

#include "app/pure/beam_analysis.h"

#include <algorithm>
#include <vector>

namespace {

// First line of a band of `lines` lines around `centre` in a side of `length`.
int GeneralBandStart(int centre, int length, int lines) {
  if (lines < kBandLines) return 0;
  return BandStart(centre, length);
}

// Edges of a profile at the level, with the loop's fallbacks: no position at
// the level gives 0 and count - 1; a width of 0 or less becomes `fallback`.
int Width(const std::vector<uint32_t>& profile, uint32_t level, int fallback) {
  const int count = int(profile.size());
  int lo = 0;
  while (lo < count && profile[size_t(lo)] < level) ++lo;
  int hi = count - 1;
  while (hi >= 0 && profile[size_t(hi)] < level) --hi;
  if (lo == count) {
    lo = 0;
    hi = count - 1;
  }
  const int width = hi - lo;
  return width <= 0 ? fallback : width;
}

}  // namespace

FrameReadings MeasureFrameReadings(const uint32_t* pixels, int width, int height, int stride,
                                   const uint8_t* table) {
  FrameReadings r;
  auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(stride) + size_t(x)]; };
  // First pass: the extremes (the centre of a first pass is the middle).
  int mx = 0, mn = 255;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = PixelLuminance(at(x, y), table);
      mx = std::max(mx, v);
      mn = std::min(mn, v);
    }
  r.max = mx;
  r.min = mn;
  // Second pass: the same extremes, and the centre from the first pass's threshold.
  const int t = CentreThreshold(mx, mn);
  int64_t w = 0, wx = 0, wy = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = PixelLuminance(at(x, y), table);
      if (v > t) {
        w += v - t;
        wx += int64_t(v - t) * x;
        wy += int64_t(v - t) * y;
      }
    }
  r.cx = w != 0 ? int(wx / w) : width / 2;
  r.cy = w != 0 ? int(wy / w) : height / 2;

  const int half = (mx + mn) / 2;
  const int rows = std::min(int(kBandLines), height), cols = std::min(int(kBandLines), width);
  std::vector<uint32_t> along_x(size_t(width), 0), along_y(size_t(height), 0);
  const int y0 = GeneralBandStart(r.cy, height, rows);
  for (int y = y0; y < y0 + rows; ++y)
    for (int x = 0; x < width; ++x) along_x[size_t(x)] += PixelWeightedSum(at(x, y), table);
  const int x0 = GeneralBandStart(r.cx, width, cols);
  for (int y = 0; y < height; ++y)
    for (int x = x0; x < x0 + cols; ++x) along_y[size_t(y)] += PixelWeightedSum(at(x, y), table);
  r.dx = Width(along_x, uint32_t(half) * 256u * uint32_t(rows), width / 2);
  r.dy = Width(along_y, uint32_t(half) * 256u * uint32_t(cols), height / 2);
  return r;
}
