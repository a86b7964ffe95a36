#include "capture/pure/area_resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

std::vector<uint32_t> Resample(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh) {
  std::vector<uint32_t> dst(size_t(dw) * size_t(dh), 0xDEADBEEFu);
  EXPECT_EQ(ResampleByArea(src.data(), sw, sh, size_t(sw), dst.data(), dw, dh, size_t(dw)), 0);
  return dst;
}

// 5 x 3 to 2 x 2: across, output pixel 0 takes input columns 0, 1 whole and
// half of column 2 (shares 2, 2, 1 of 5); down, output row 0 takes input row 0
// whole and half of row 1 (shares 2, 1 of 3). Blue rises 10 by 10 along the
// rows; green is 255 minus blue; the top byte is set and must not leak.
TEST(AreaResample, OddSizesDownAreWeightedByTheAreaEachInputPixelShares) {
  std::vector<uint32_t> src;
  for (int i = 1; i <= 15; i++) src.push_back(0xFF000000u | Rgb(0, 255 - 10 * i, 10 * i));
  const std::vector<uint32_t> out = Resample(src, 5, 3, 2, 2);
  // (0,0): (2 * (2*10 + 2*20 + 30) + (2*60 + 2*70 + 80)) / 15 = 520 / 15 = 34.67
  // (1,0): (2 * (30 + 2*40 + 2*50) + (80 + 2*90 + 2*100)) / 15 = 880 / 15 = 58.67
  // (0,1): ((2*60 + 2*70 + 80) + 2 * (2*110 + 2*120 + 130)) / 15 = 1520 / 15 = 101.33
  // (1,1): ((80 + 2*90 + 2*100) + 2 * (130 + 2*140 + 2*150)) / 15 = 1880 / 15 = 125.33
  EXPECT_EQ(out[0], Rgb(0, 220, 35));
  EXPECT_EQ(out[1], Rgb(0, 196, 59));
  EXPECT_EQ(out[2], Rgb(0, 154, 101));
  EXPECT_EQ(out[3], Rgb(0, 130, 125));
}

TEST(AreaResample, SmallCasesByHand) {
  struct Case {
    const char* what;
    int sw, sh;
    std::vector<uint32_t> src;
    int dw, dh;
    std::vector<uint32_t> want;
  } cases[] = {
      // 3 -> 2: shares 2, 1 and 1, 2 of 3: (0 + 0 + 30) / 3, (30 + 90 + 90) / 3.
      {"3x1 to 2x1", 3, 1, {Rgb(0, 0, 0), Rgb(30, 3, 0), Rgb(90, 9, 255)}, 2, 1,
       {Rgb(10, 1, 0), Rgb(70, 7, 170)}},
      // Upscaling 2 -> 3: the middle pixel is half of each; 15.5 rounds up.
      {"2x1 to 3x1", 2, 1, {Rgb(10, 0, 1), Rgb(21, 255, 2)}, 3, 1,
       {Rgb(10, 0, 1), Rgb(16, 128, 2), Rgb(21, 255, 2)}},
      // Twice the size: each pixel becomes a 2 x 2 block of itself.
      {"2x2 to 4x4", 2, 2, {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9), Rgb(250, 251, 252)}, 4, 4,
       {Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(4, 5, 6),
        Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(4, 5, 6),
        Rgb(7, 8, 9), Rgb(7, 8, 9), Rgb(250, 251, 252), Rgb(250, 251, 252),
        Rgb(7, 8, 9), Rgb(7, 8, 9), Rgb(250, 251, 252), Rgb(250, 251, 252)}},
      // Four into one: 0.75 rounds to 1, 0.5 up to 1, 0.25 down to 0.
      {"2x2 to 1x1", 2, 2, {Rgb(0, 0, 0), Rgb(1, 1, 0), Rgb(1, 0, 0), Rgb(1, 1, 1)}, 1, 1, {Rgb(1, 1, 0)}},
      {"1x3 to 1x2", 1, 3, {Rgb(0, 0, 0), Rgb(90, 0, 0), Rgb(255, 0, 0)}, 1, 2, {Rgb(30, 0, 0), Rgb(200, 0, 0)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resample(c.src, c.sw, c.sh, c.dw, c.dh), c.want) << c.what;
  }
}

TEST(AreaResample, OnePixelFillsTheWholeFrame) {
  const std::vector<uint32_t> out = Resample({0x80123456u}, 1, 1, 640, 480);
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0x00123456u) << i;
}

TEST(AreaResample, TheFrameSizeItselfIsCopied) {
  std::vector<uint32_t> src(640 * 480);
  uint32_t s = 12345;
  for (uint32_t& p : src) {
    s = s * 1103515245u + 12345u;
    p = s;
  }
  const std::vector<uint32_t> out = Resample(src, 640, 480, 640, 480);
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], src[i] & 0x00FFFFFFu) << i;
}

// Half the size each way: each output pixel is the rounded mean of its 2 x 2 block.
TEST(AreaResample, HalfTheSizeAveragesEachBlockOfFour) {
  const int sw = 1280, sh = 960;
  std::vector<uint32_t> src(size_t(sw) * sh);
  for (int y = 0; y < sh; y++)
    for (int x = 0; x < sw; x++) src[size_t(y) * sw + x] = Rgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y) & 255);
  const std::vector<uint32_t> out = Resample(src, sw, sh, 640, 480);
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 3) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 2; dx++)
          for (int c = 0; c < 3; c++) sum[c] += int(src[size_t(2 * y + dy) * sw + 2 * x + dx] >> (8 * c) & 255);
      const uint32_t want = Rgb((sum[2] + 2) / 4, (sum[1] + 2) / 4, (sum[0] + 2) / 4);
      ASSERT_EQ(out[size_t(y) * 640 + x], want) << x << "," << y;
    }
  }
}

// Full white stays full white however many pixels meet in one: no sum overflows.
TEST(AreaResample, LargePicturesOfFullLevelsStayFull) {
  struct Size {
    int w, h;
  } sizes[] = {{4000, 3000}, {32767, 2}, {3, 7001}};
  for (const Size& s : sizes) {
    const std::vector<uint32_t> src(size_t(s.w) * s.h, 0xFFFFFFFFu);
    const std::vector<uint32_t> out = Resample(src, s.w, s.h, 640, 480);
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0x00FFFFFFu) << s.w << "x" << s.h << " " << i;
  }
}

TEST(AreaResample, StridesSkipPaddingAndLeaveTheOutputsAlone) {
  // 2 x 2 picture in rows of 3; 1 x 2 output in rows of 2.
  const uint32_t src[] = {Rgb(0, 0, 10), Rgb(0, 0, 30), 0xFFFFFFFFu, Rgb(0, 0, 50), Rgb(0, 0, 70), 0xFFFFFFFFu};
  uint32_t dst[4] = {7, 7, 7, 7};
  ASSERT_EQ(ResampleByArea(src, 2, 2, 3, dst, 1, 2, 2), 0);
  EXPECT_EQ(dst[0], Rgb(0, 0, 20));
  EXPECT_EQ(dst[1], 7u);
  EXPECT_EQ(dst[2], Rgb(0, 0, 60));
  EXPECT_EQ(dst[3], 7u);
}

TEST(AreaResample, ArgumentsThatDescribeNoPictureWriteNothing) {
  const uint32_t src[4] = {1, 2, 3, 4};
  uint32_t dst[4] = {9, 9, 9, 9};
  struct Case {
    const uint32_t* src;
    int sw, sh;
    size_t ss;
    uint32_t* dst;
    int dw, dh;
    size_t ds;
  } bad[] = {
      {nullptr, 2, 2, 2, dst, 2, 2, 2}, {src, 2, 2, 2, nullptr, 2, 2, 2}, {src, 0, 2, 2, dst, 2, 2, 2},
      {src, 2, -1, 2, dst, 2, 2, 2},    {src, 2, 2, 2, dst, 0, 2, 2},     {src, 2, 2, 2, dst, 2, 0, 2},
      {src, 2, 2, 1, dst, 2, 2, 2},     {src, 2, 2, 2, dst, 2, 2, 1},     {src, 32768, 1, 32768, dst, 1, 1, 1},
      {src, 1, 1, 1, dst, 1, 32768, 1},
  };
  for (const Case& c : bad) {
    EXPECT_EQ(ResampleByArea(c.src, c.sw, c.sh, c.ss, c.dst, c.dw, c.dh, c.ds), 1)
        << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
  }
  for (uint32_t p : dst) EXPECT_EQ(p, 9u);
}

}  // namespace
