#include "capture/pure/frame_format.h"

#include <cmath>
#include <cstring>

long FlipRowsUpright(uint8_t* dest, long destCapacity, const uint8_t* src, long length, int height) {
  if (!dest || !src || height <= 0 || length <= 0 || destCapacity <= 0) return 0;
  const long row = length / height;
  if (row == 0) return 0;
  for (long i = 0; i < height; i++) {
    const long at = (height - 1 - i) * row;
    if (at >= destCapacity) continue;  // lands wholly past the end
    const long n = (destCapacity - at < row) ? destCapacity - at : row;
    std::memcpy(dest + at, src + i * row, size_t(n));
  }
  const long covered = row * height;
  return covered < destCapacity ? covered : destCapacity;
}

int64_t AvgTimePerFrameFor(double framesPerSecond) {
  if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond)) return 0;
  const double period = std::floor(10000000.0 / framesPerSecond + 0.5);
  if (!(period < 9.2e18)) return 0;
  return int64_t(period);
}
