/*
 * Tests the mapping between a device value and a percentage of its min..max range, and back:
 * readings outside the range are not clamped, an empty range reads as -1, and the reverse
 * truncates toward zero and clamps to the range.
 */
#include "capture/pure/property_scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PercentOfRange, ReadsValuesAcrossTheRange) {
  struct Case {
    long v, min, max;
    double percent;
  } cases[] = {
      {100, 0, 500, 20.0}, {0, 0, 500, 0.0},   {500, 0, 500, 100.0}, {250, 0, 500, 50.0},
      {-6, -13, -1, 700.0 / 12.0}, {-13, -13, -1, 0.0}, {-1, -13, -1, 100.0},
      {600, 0, 500, 120.0},  // a device value outside its own range reads as it is
  };
  // For -6 in -13..-1: (-6 + 13) / 12 * 100 = 700 / 12.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PercentOfRange(c.v, c.min, c.max), c.percent) << c.v;
}

TEST(PercentOfRange, EmptyRangeReadsAsUnavailable) {
  // min equal to max leaves no width to divide by, so -1 marks it unavailable.
  EXPECT_EQ(PercentOfRange(7, 7, 7), -1.0);
  EXPECT_EQ(PercentOfRange(0, 0, 0), -1.0);
}

TEST(ValueForPercent, TruncatesAndClamps) {
  struct Case {
    double percent;
    long min, max, value;
  } cases[] = {
      {20.0, 0, 500, 100},  {50.0, 0, 500, 250},  {150.0, 0, 500, 500}, {-10.0, 0, 500, 0},
      {0.0, 0, 500, 0},     {100.0, 0, 500, 500}, {33.3, 0, 500, 166},  // 166.5 truncated
      {50.0, -13, -1, -7},  {49.0, -13, -1, -7},  // -7.12 truncates toward zero
      {1.0, -13, -1, -12},  // -12.88
      {1e300, 0, 500, 500}, {-1e300, 0, 500, 0},
  };
  // 33.3% of 500 is 166.5, truncated to 166; 1e300 clamps to 500.
  for (const Case& c : cases) EXPECT_EQ(ValueForPercent(c.percent, c.min, c.max), c.value) << c.percent;
  EXPECT_EQ(ValueForPercent(std::numeric_limits<double>::infinity(), 0, 500), 500);
  EXPECT_EQ(ValueForPercent(-std::numeric_limits<double>::infinity(), 0, 500), 0);
  // NaN gives the range's low end, 0.
  EXPECT_EQ(ValueForPercent(std::numeric_limits<double>::quiet_NaN(), 0, 500), 0);
}

// Steps of 25 on 0..500 are whole percentages, so each one returns to its value.
TEST(ValueForPercent, RoundTripsWithTheReading) {
  for (long v = 0; v <= 500; v += 25) {
    EXPECT_EQ(ValueForPercent(PercentOfRange(v, 0, 500), 0, 500), v);
  }
}

}  // namespace
