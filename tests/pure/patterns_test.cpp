#include "imgproc/pure/patterns.h"

#include "imgproc/pure/colour_space.h"

#include <gtest/gtest.h>

namespace {

struct PixelCase {
  int x, y, w, h;
  uint32_t colour;
};

TEST(Patterns, RgbSamplePoints) {
  const PixelCase cases[] = {
      {0, 0, 256, 256, 0x0000FF},
      {255, 255, 256, 256, 0xFEFE01},
      {128, 0, 256, 256, 0x7F00C0},
      {0, 0, 1, 1, 0x0000FF},
      {2, 1, 3, 2, 0xAA7F66},  // 510/3, 255/2, 255 - 765/5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(PatternRgbPixel(c.x, c.y, c.w, c.h), c.colour);
  }
}

TEST(Patterns, HsvColumnsAndRows) {
  const int w = 64, h = 40, m = h / 2;
  // First column: white at the top, pure red at the middle row, nearly black at the bottom.
  EXPECT_EQ(PatternHsvPixel(0, 0, w, h), 0xFFFFFFu);
  EXPECT_EQ(PatternHsvPixel(0, m, w, h), 0xFF0000u);
  EXPECT_EQ(PatternHsvPixel(0, h - 1, w, h), 0x0D0000u);  // V = 255 - 255*19/20 = 13
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(PatternHsvPixel(x, 0, w, h), 0xFFFFFFu) << x;
    int hue, s, v;
    RgbToHsv(PatternHsvPixel(x, m, w, h), &hue, &s, &v);
    EXPECT_EQ(s, 255) << x;
    EXPECT_EQ(v, 255) << x;
  }
  // Hue runs across: x = w/3 gives H = 359/3 = 119.
  EXPECT_EQ(PatternHsvPixel(w / 2, m, w, h), HsvToRgb(255, 255, 359 * (w / 2) / w));
}

TEST(Patterns, HsvOneRowIsFullySaturated) {
  // h / 2 is 0: no halves to divide, the one row is the middle row.
  EXPECT_EQ(PatternHsvPixel(0, 0, 10, 1), 0xFF0000u);
  for (int x = 0; x < 10; ++x) {
    int hue, s, v;
    RgbToHsv(PatternHsvPixel(x, 0, 10, 1), &hue, &s, &v);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
  }
  // Two rows: white, then saturated.
  EXPECT_EQ(PatternHsvPixel(0, 0, 10, 2), 0xFFFFFFu);
  EXPECT_EQ(PatternHsvPixel(0, 1, 10, 2), 0xFF0000u);
}

TEST(Patterns, PlaneSamplePoints) {
  EXPECT_EQ(PatternPlanePixel(PLANE_YCRCB, 255, 128, 256, 256), 0xFFEEFFu);
  EXPECT_EQ(PatternPlanePixel(PLANE_YCRCB, 138, 128, 256, 256), 0x141124u);  // (20, 17, 36)
  const int sizes[][2] = {{256, 256}, {101, 37}, {1, 1}, {2, 3}};
  for (int kind : {PLANE_YCRCB, PLANE_YUV, PLANE_YIQ})
    for (const auto& s : sizes)
      EXPECT_EQ(PatternPlanePixel(kind, s[0] / 2, s[1] / 2, s[0], s[1]), 0u)
          << kind << " " << s[0] << "x" << s[1];
}

TEST(Patterns, PlaneAxes) {
  // Above the centre c1 is positive: YCrCb shows red-ish there (R > B),
  // to the right c2 is positive: blue-ish (B > R).
  const uint32_t up = PatternPlanePixel(PLANE_YCRCB, 128, 118, 256, 256);
  const uint32_t right = PatternPlanePixel(PLANE_YCRCB, 138, 128, 256, 256);
  EXPECT_GT(ColourRed(up), ColourBlue(up));
  EXPECT_GT(ColourBlue(right), ColourRed(right));
  // Yuv and YIQ at (138, 128): a = 9, b = 0, Y = 20.
  EXPECT_EQ(PatternPlanePixel(PLANE_YUV, 138, 128, 256, 256),
            PackRgbClamped(20, (20 * 65536 - 25952 * 9 + 32768) / 65536,
                           (20 * 65536 + 132973 * 9 + 32768) / 65536));
  EXPECT_EQ(PatternPlanePixel(PLANE_YIQ, 138, 128, 256, 256),
            PackRgbClamped((20 * 65536 + 42998 * 9 + 32768) / 65536,
                           (20 * 65536 - 44872 * 9 + 32768) / 65536,
                           (20 * 65536 + 118292 * 9 + 32768) / 65536));
}

TEST(Patterns, PlaneNegativeOffsetsTruncateTowardZero) {
  // x = 0 on 256: a = 255 * -128 / 256 = -127.5 -> -127; Y = floor(sqrt(5 * 127^2)) = 283.
  // Cb axis negative: B = clamp(283 + 116130 * -127 / 65536) = clamp(283 - 225.04 -> 58).
  const uint32_t c = PatternPlanePixel(PLANE_YCRCB, 0, 128, 256, 256);
  const int64_t b = (283LL * 65536 + 116130LL * -127 + 32768) / 65536;
  EXPECT_EQ(ColourBlue(c), int(b));
  EXPECT_EQ(ColourRed(c), 255);
}

TEST(Patterns, GreyLevels) {
  EXPECT_EQ(PatternGreyLevel(0, 256), 0);
  EXPECT_EQ(PatternGreyLevel(255, 256), 254);
  EXPECT_EQ(PatternGreyLevel(1, 2), 127);
  EXPECT_EQ(PatternGreyLevel(0, 1), 0);
}

TEST(Patterns, HugeSizesDoNotOverflow) {
  const int big = 20000000;
  EXPECT_EQ(ColourRed(PatternRgbPixel(big - 1, 0, big, 1)), 254);
  int hue, s, v;
  RgbToHsv(PatternHsvPixel(big - 1, 0, big, 1), &hue, &s, &v);
  EXPECT_GE(hue, 357);
}

}  // namespace
