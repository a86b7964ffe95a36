#include "capture/pure/frame_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A bottom-up sample whose byte k holds a value that names its row and column.
std::vector<uint8_t> Sample(long rowBytes, int rows, long extra = 0) {
  std::vector<uint8_t> s(size_t(rowBytes * rows + extra));
  for (size_t k = 0; k < s.size(); k++) s[k] = uint8_t(k / size_t(rowBytes) * 16 + k % size_t(rowBytes));
  return s;
}

TEST(FlipRowsUpright, ReversesRowsExactly) {
  const int h = 5;
  const long r = 12;
  std::vector<uint8_t> src = Sample(r, h);
  std::vector<uint8_t> dst(src.size(), 0xEE);
  EXPECT_EQ(FlipRowsUpright(dst.data(), long(dst.size()), src.data(), long(src.size()), h), r * h);
  for (int i = 0; i < h; i++) {
    for (long c = 0; c < r; c++) EXPECT_EQ(dst[size_t((h - 1 - i) * r + c)], src[size_t(i * r + c)]);
  }
}

TEST(FlipRowsUpright, LengthNotAMultipleOfTheHeightRoundsTheRowDown) {
  const int h = 4;
  const long length = 4 * 10 + 3;  // row length 10, three bytes left over
  std::vector<uint8_t> src = Sample(10, h, 3);
  std::vector<uint8_t> dst(64, 0xEE);
  EXPECT_EQ(FlipRowsUpright(dst.data(), long(dst.size()), src.data(), length, h), 40);
  for (int i = 0; i < h; i++) {
    for (long c = 0; c < 10; c++) EXPECT_EQ(dst[size_t((h - 1 - i) * 10 + c)], src[size_t(i * 10 + c)]);
  }
  for (size_t k = 40; k < dst.size(); k++) EXPECT_EQ(dst[k], 0xEE) << k;
}

TEST(FlipRowsUpright, SampleLongerThanTheBufferIsCutAtItsEnd) {
  const int h = 4;
  const long r = 10;
  std::vector<uint8_t> src = Sample(r, h);
  // The buffer holds two and a half rows; a guard zone follows it.
  const long capacity = 25;
  std::vector<uint8_t> dst(size_t(capacity) + 16, 0xEE);
  EXPECT_EQ(FlipRowsUpright(dst.data(), capacity, src.data(), long(src.size()), h), capacity);
  // Destination row 0 comes from source row 3, row 1 from 2, half of row 2 from 1.
  for (long c = 0; c < r; c++) EXPECT_EQ(dst[size_t(c)], src[size_t(3 * r + c)]);
  for (long c = 0; c < r; c++) EXPECT_EQ(dst[size_t(r + c)], src[size_t(2 * r + c)]);
  for (long c = 0; c < 5; c++) EXPECT_EQ(dst[size_t(2 * r + c)], src[size_t(r + c)]);
  for (size_t k = size_t(capacity); k < dst.size(); k++) EXPECT_EQ(dst[k], 0xEE) << k;
}

// Rows of every length around the 16- and 64-byte steps of a wide copy, into
// destinations at every offset from a 16-byte boundary: each byte lands where
// it belongs and nothing outside the rows is touched.
TEST(FlipRowsUpright, AnyRowLengthAndDestinationOffset) {
  for (long r : {1L, 15L, 16L, 17L, 63L, 64L, 65L, 100L, 2560L}) {
    for (size_t offset = 0; offset < 16; offset++) {
      const int h = 3;
      std::vector<uint8_t> src = Sample(r, h);
      std::vector<uint8_t> block(size_t(r * h) + 64, 0xEE);
      uint8_t* dst = block.data() + 16 + offset - reinterpret_cast<uintptr_t>(block.data() + 16) % 16;
      const size_t at = size_t(dst - block.data());
      ASSERT_EQ(FlipRowsUpright(dst, r * h, src.data(), long(src.size()), h), r * h) << r << " " << offset;
      for (int i = 0; i < h; i++)
        for (long c = 0; c < r; c++)
          ASSERT_EQ(dst[size_t((h - 1 - i) * r + c)], src[size_t(i * r + c)]) << r << " " << offset;
      for (size_t k = 0; k < at; k++) ASSERT_EQ(block[k], 0xEE) << r << " " << offset;
      for (size_t k = at + size_t(r * h); k < block.size(); k++) ASSERT_EQ(block[k], 0xEE) << r << " " << offset;
    }
  }
}

TEST(FlipRowsUpright, UnusableArgumentsWriteNothing) {
  uint8_t src[16] = {1, 2, 3};
  uint8_t dst[16] = {};
  struct Case {
    uint8_t* dest;
    long capacity;
    const uint8_t* src;
    long length;
    int height;
  } cases[] = {
      {nullptr, 16, src, 16, 2}, {dst, 16, nullptr, 16, 2}, {dst, 16, src, 16, 0},
      {dst, 16, src, -4, 2},     {dst, 0, src, 16, 2},      {dst, 16, src, 3, 4},  // shorter than a row each
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlipRowsUpright(c.dest, c.capacity, c.src, c.length, c.height), 0);
  }
  for (uint8_t b : dst) EXPECT_EQ(b, 0);
}

TEST(AvgTimePerFrameFor, PeriodsIn100NanosecondUnits) {
  struct Case {
    double fps;
    int64_t period;
  } cases[] = {
      {30.0, 333333}, {25.0, 400000}, {15.0, 666667}, {60.0, 166667}, {29.97, 333667}, {1.0, 10000000},
      {0.0, 0},       {-5.0, 0},      {1e-300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AvgTimePerFrameFor(c.fps), c.period) << c.fps;
  EXPECT_EQ(AvgTimePerFrameFor(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(AvgTimePerFrameFor(std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
