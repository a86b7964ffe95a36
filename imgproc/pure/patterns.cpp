/*
 * Computes each test pattern's pixel from its position and the image size, then hands the channels
 * to PackRgbClamped or HsvToRgb, so every result is a clamped 0x00RRGGBB word. The functions share
 * no state and can be called in any order. Each divides by width, height or half the height, which
 * is why the one-row case of the HSV pattern is handled apart.
 */
#include "imgproc/pure/patterns.h"

#include "imgproc/pure/colour_space.h"

#include <cmath>

// 64-bit intermediates throughout: 255 * x overflows 32 bits only on absurd
// widths, but the images' sizes are not bounded here.

uint32_t PatternRgbPixel(int x, int y, int width, int height) {
  const int r = int(255LL * x / width);
  const int g = int(255LL * y / height);
  // The sum x + y is divided by width + height, so blue falls across the diagonal: on a 100 x 100
  // image (0, 0) gives 255 and (99, 99) gives 255 - 255 * 198 / 200 = 3.
  const int b = int(255 - 255LL * (int64_t(x) + y) / (int64_t(width) + height));
  return PackRgbClamped(r, g, b);
}

uint32_t PatternHsvPixel(int x, int y, int width, int height) {
  const int hue = int(359LL * x / width);
  const int m = height / 2;
  // A height of 1 makes m zero, and the halves below would divide by it.
  if (m == 0) return HsvToRgb(255, 255, hue);
  int s, v;
  if (y < m) {
    s = int(255LL * y / m);
    v = 255;
  } else {
    s = 255;
    // The lower half never quite reaches black: with height 10, m is 5 and row 9 gives v = 255 -
    // 255 * 4 / 5 = 51.
    v = int(255 - 255LL * (y - m) / m);
  }
  return HsvToRgb(v, s, hue);
}

uint32_t PatternPlanePixel(int kind, int x, int y, int width, int height) {
  const int m = width / 2, n = height / 2;
  const int64_t a = 255LL * (x - m) / width;
  const int64_t b = 255LL * (y - n) / height;
  const int64_t luma = int64_t(std::sqrt(double(5 * a * a) + double(5 * b * b)));
  // Adding half of 65536 makes the final truncating division round the luma to nearest. At a
  // corner, a and b near -127 give a luma of about 401, which the clamp brings back to 255.
  const int64_t base = luma * 65536 + 32768;
  const int64_t c1 = -b;  // positive upwards
  const int64_t c2 = a;   // positive to the right
  int64_t r, g, bl;
  switch (kind) {
    case PLANE_YUV:
      r = base + 74711 * c1;
      g = base - 38076 * c1 - 25952 * c2;
      bl = base + 132973 * c2;
      break;
    case PLANE_YIQ:
      r = base + 62187 * c1 + 42998 * c2;
      g = base - 17334 * c1 - 44872 * c2;
      bl = base - 73859 * c1 + 118292 * c2;
      break;
    default:  // PLANE_YCRCB
      r = base + 91881 * c1;
      g = base - 46793 * c1 - 22544 * c2;
      bl = base + 116130 * c2;
      break;
  }
  // Truncation toward zero, then each channel clamped.
  return PackRgbClamped(int(r / 65536), int(g / 65536), int(bl / 65536));
}

int PatternGreyLevel(int x, int width) { return int(255LL * x / width); }
