/*
 * Maps property values to percent of the device range and back, clamping results into the range.
 */
#include "capture/pure/property_scale.h"

#include <cmath>

double PercentOfRange(long value, long min, long max) {
  if (max == min) return -1.0;
  return (double(value) - double(min)) * 100.0 / (double(max) - double(min));
}

long ValueForPercent(double percent, long min, long max) {
  const long lo = min < max ? min : max;
  const long hi = min < max ? max : min;
  if (std::isnan(percent)) return lo;
  // Example: range 0..200 at 37.5 percent gives 75.
  const double v = (double(max) - double(min)) * (percent / 100.0) + double(min);
  if (!(v > double(lo))) return lo;
  if (!(v < double(hi))) return hi;
  return long(std::trunc(v));
}
