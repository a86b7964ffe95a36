#include "imgproc/pure/raster.h"

namespace {

// The walk in terms of its major axis: after n steps the major coordinate has
// moved n and the minor one m(n) = the number of times the error fell to zero
// or below. The error stays in (0, major] after every step, which pins m(n)
// down in closed form: the smallest m with e0 - n*minor + m*major > 0.
// Distances reach 2^32 - 1, so products go through unsigned 64-bit
// arithmetic, where (2^32 - 1)^2 + 2^32 still fits.
struct MajorWalk {
  uint64_t major, minor, e0;

  uint64_t MinorSteps(uint64_t n) const {
    uint64_t t = n * minor;
    return t >= e0 ? (t - e0) / major + 1 : 0;
  }
  // The first step n at which m(n) >= a; major + 1 when the walk never gets there.
  uint64_t FirstStepReaching(int64_t a) const {
    if (a <= 0) return 0;
    if (uint64_t(a) > minor) return major + 1;
    uint64_t need = (uint64_t(a) - 1) * major + e0;
    return (need + minor - 1) / minor;
  }
};

inline int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
inline int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

// Steps n (0..last) at which a coordinate start + n*step lies in 0..limit-1.
void AxisRange(int64_t start, int step, int64_t limit, int64_t* lo, int64_t* hi) {
  if (step > 0) {
    *lo = Max(*lo, -start);
    *hi = Min(*hi, limit - 1 - start);
  } else {
    *lo = Max(*lo, start - (limit - 1));
    *hi = Min(*hi, start);
  }
}

}  // namespace

LineRun ClipLine(int x0, int y0, int x1, int y1, int width, int height) {
  LineRun run{};
  if (width <= 0 || height <= 0) return run;
  // Walk with increasing x (a vertical line with increasing y): a line given
  // right to left then plots the very same points.
  if (x0 > x1 || (x0 == x1 && y0 > y1)) {
    int t = x0; x0 = x1; x1 = t;
    t = y0; y0 = y1; y1 = t;
  }
  const int64_t dx = int64_t(x1) - x0;
  const int64_t dy = y1 >= y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
  const int sy = y1 >= y0 ? 1 : -1;
  const bool x_major = dx >= dy;

  int64_t a0, b0, a_limit, b_limit;
  int sa, sb;
  if (x_major) {
    a0 = x0; sa = 1; a_limit = width;
    b0 = y0; sb = sy; b_limit = height;
    run.major_dx = 1; run.minor_dy = sy;
  } else {
    a0 = y0; sa = sy; a_limit = height;
    b0 = x0; sb = 1; b_limit = width;
    run.major_dy = sy; run.minor_dx = 1;
  }
  MajorWalk walk;
  walk.major = uint64_t(x_major ? dx : dy);
  walk.minor = uint64_t(x_major ? dy : dx);
  walk.e0 = (walk.major + 1) / 2;

  int64_t lo = 0, hi = int64_t(walk.major);
  AxisRange(a0, sa, a_limit, &lo, &hi);
  if (walk.minor == 0) {
    // Axis-parallel (or a single point): the minor coordinate never moves.
    if (b0 < 0 || b0 >= b_limit || lo > hi) return run;
    run.count = int(hi - lo + 1);
    run.error = 1;
    run.major = 1;
    run.minor = 0;
    const int64_t a = a0 + lo * sa;
    run.x = int(x_major ? a : b0);
    run.y = int(x_major ? b0 : a);
    return run;
  }
  // The minor coordinate b0 + m*sb must stay in 0..b_limit-1; m grows with n.
  int64_t m_lo = INT64_MIN, m_hi = INT64_MAX;
  AxisRange(b0, sb, b_limit, &m_lo, &m_hi);
  if (m_lo > m_hi) return run;
  lo = Max(lo, int64_t(walk.FirstStepReaching(m_lo)));
  hi = Min(hi, int64_t(walk.FirstStepReaching(m_hi + 1)) - 1);
  if (lo > hi) return run;

  const uint64_t m = walk.MinorSteps(uint64_t(lo));
  // The true error lies in (0, major]; modular arithmetic lands on it exactly.
  run.error = int64_t(walk.e0 + m * walk.major - uint64_t(lo) * walk.minor);
  run.major = int64_t(walk.major);
  run.minor = int64_t(walk.minor);
  run.count = int(hi - lo + 1);
  const int64_t a = a0 + lo * sa;
  const int64_t b = b0 + int64_t(m) * sb;
  run.x = int(x_major ? a : b);
  run.y = int(x_major ? b : a);
  return run;
}
