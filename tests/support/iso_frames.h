// What the tests of the ISO analysis share: grey pixel words, a frame over a
// vector of them, the same noise on every build, and checks of a reading.
// Standard C++ only, so pure tests use it natively too.
#pragma once

#include "app/pure/iso_analysis.h"

#include <cmath>
#include <cstdint>
#include <vector>

inline uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

// A frame over `pixels` (rows `stride` words apart, or `width` when 0).
inline IsoFrame FrameOf(const std::vector<uint32_t>& pixels, int width, int height, int stride = 0,
                        const uint8_t* table = nullptr) {
  IsoFrame f;
  f.pixels = pixels.data();
  f.width = width;
  f.height = height;
  f.stride = stride ? stride : width;
  f.table = table;
  return f;
}

// xorshift32 and Box-Muller: the same noise on every build.
struct Noise {
  uint32_t state = 2463534242u;
  double Uniform() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state + 0.5) / 4294967296.0;
  }
  double Normal() { return std::sqrt(-2.0 * std::log(Uniform())) * std::cos(2.0 * 3.14159265358979323846 * Uniform()); }
};

// Angles that differ by 180 degrees are the same axis.
inline double AngleApart(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 180.0);
  return d > 90 ? 180 - d : d;
}

// Every number of a reading is a number.
inline bool Finite(const IsoResult& r) {
  for (double v : {r.xc, r.yc, r.major, r.minor, r.angle, r.ellipticity, r.background, r.noise, r.saturatedPercent})
    if (!std::isfinite(v)) return false;
  return true;
}
