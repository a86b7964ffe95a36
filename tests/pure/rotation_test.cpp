#include "imgproc/pure/rotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

std::vector<uint32_t> Turn32(const std::vector<uint32_t>& src, int w, int h, bool clockwise) {
  std::vector<uint32_t> out(size_t(w) * h, 0xDEAD);
  EXPECT_EQ(RotatePixels(src.data(), w, h, 4, out.data(), h * 4, clockwise), 0);
  return out;
}

TEST(Rotation, ThreeByTwoExample) {
  // Rows (a b c) and (d e f).
  const std::vector<uint32_t> src = {'a', 'b', 'c', 'd', 'e', 'f'};
  EXPECT_EQ(Turn32(src, 3, 2, true), (std::vector<uint32_t>{'d', 'a', 'e', 'b', 'f', 'c'}));
  EXPECT_EQ(Turn32(src, 3, 2, false), (std::vector<uint32_t>{'c', 'f', 'b', 'e', 'a', 'd'}));
}

TEST(Rotation, IndexMapsName) {
  // The old bottom-left corner becomes the top-left clockwise,
  // the old top-right corner counter-clockwise.
  EXPECT_EQ(RotateRightSourceIndex(0, 0, 3, 2), 3u);
  EXPECT_EQ(RotateLeftSourceIndex(0, 0, 3, 2), 2u);
}

TEST(Rotation, FourTurnsRestore) {
  const int sizes[][2] = {{1, 1}, {3, 2}, {7, 5}, {1, 9}, {16, 3}};
  for (const auto& s : sizes) {
    int w = s[0], h = s[1];
    std::vector<uint32_t> src(size_t(w) * h);
    std::iota(src.begin(), src.end(), 100u);
    for (bool cw : {true, false}) {
      std::vector<uint32_t> img = src;
      int cw_w = w, cw_h = h;
      for (int i = 0; i < 4; ++i) {
        img = Turn32(img, cw_w, cw_h, cw);
        std::swap(cw_w, cw_h);
      }
      EXPECT_EQ(img, src) << w << "x" << h << (cw ? " right" : " left");
    }
    // A right turn undone by a left turn.
    EXPECT_EQ(Turn32(Turn32(src, w, h, true), h, w, false), src);
  }
}

TEST(Rotation, BytesAtPaddedStride) {
  // 5 x 3 bytes turned to 3 x 5: rows of the result padded to 4 bytes.
  const int w = 5, h = 3, stride = 4;
  std::vector<uint8_t> src(size_t(w) * h);
  std::iota(src.begin(), src.end(), uint8_t(1));
  std::vector<uint8_t> dst(size_t(stride) * w, 0xEE);
  ASSERT_EQ(RotatePixels(src.data(), w, h, 1, dst.data(), stride, true), 0);
  for (int y = 0; y < w; ++y) {
    for (int x = 0; x < h; ++x)
      EXPECT_EQ(dst[size_t(y) * stride + x], src[size_t(h - 1 - x) * w + y]) << x << "," << y;
    EXPECT_EQ(dst[size_t(y) * stride + 3], 0xEE) << "padding untouched";
  }
}

TEST(Rotation, BadArguments) {
  uint32_t a[4] = {}, b[4] = {};
  EXPECT_EQ(RotatePixels(nullptr, 2, 2, 4, b, 8, true), 1);
  EXPECT_EQ(RotatePixels(a, 2, 2, 4, nullptr, 8, true), 1);
  EXPECT_EQ(RotatePixels(a, 0, 2, 4, b, 8, true), 1);
  EXPECT_EQ(RotatePixels(a, 2, 2, 3, b, 8, true), 1);
  EXPECT_EQ(RotatePixels(a, 2, 2, 4, b, 4, true), 1);  // stride shorter than a row
  EXPECT_EQ(MirrorLeftRight(a, 2, 2, 4, 4), 1);
  EXPECT_EQ(MirrorTopBottom(nullptr, 2, 2, 8, 4), 1);
}

TEST(Rotation, MirrorsTwiceRestore) {
  const int w = 5, h = 3, stride8 = 8;
  std::vector<uint8_t> bytes(size_t(stride8) * h);
  std::iota(bytes.begin(), bytes.end(), uint8_t(0));
  const auto before = bytes;
  ASSERT_EQ(MirrorLeftRight(bytes.data(), w, h, stride8, 1), 0);
  EXPECT_EQ(bytes[0], before[4]);
  EXPECT_EQ(bytes[2], before[2]);
  EXPECT_EQ(bytes[5], before[5]) << "padding untouched";
  MirrorLeftRight(bytes.data(), w, h, stride8, 1);
  EXPECT_EQ(bytes, before);

  std::vector<uint32_t> words(size_t(w) * h);
  std::iota(words.begin(), words.end(), 0u);
  const auto wbefore = words;
  ASSERT_EQ(MirrorTopBottom(words.data(), w, h, w * 4, 4), 0);
  EXPECT_EQ(words[0], wbefore[10]);
  EXPECT_EQ(words[5], wbefore[5]);
  MirrorTopBottom(words.data(), w, h, w * 4, 4);
  EXPECT_EQ(words, wbefore);
  ASSERT_EQ(MirrorLeftRight(words.data(), w, h, w * 4, 4), 0);
  EXPECT_EQ(words[0], wbefore[4]);
  EXPECT_EQ(words[9], wbefore[5]);
}

TEST(Rotation, ScaledLengths) {
  const int cases[][3] = {
      {101, 500, 51}, {51, 500, 26}, {1, 707, 1},  {100, 707, 71}, {71, 1414, 100},
      {1, 500, 1},    {3, 2000, 6},  {640, 500, 320}, {1, 1, 1},   {0, 500, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaledLength(c[0], c[1]), c[2]) << c[0] << " " << c[1];
  EXPECT_EQ(ScaledLength(2000000000, 2000), 2147483647);
}

}  // namespace
