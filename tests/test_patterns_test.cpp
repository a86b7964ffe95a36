// Test patterns and inversion on real images.
#include "core/platform.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/colour_space.h"
#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test starts and ends with no image in use, so numbers 0 and 1 are free for CreateImage;
// pixels are read straight from the image buffers.
class TestPatterns : public testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    for (unsigned n = 0; n < 256; n++)
      if (vnx_images[n].in_use) VNX_DestroyImage(n);
  }
  void TearDown() override {
    for (unsigned n = 0; n < 256; n++)
      if (vnx_images[n].in_use) VNX_DestroyImage(n);
    PumpMessages();
  }
  // GdiFlush makes pending GDI drawing land in the buffers before the read. Eight-bit rows use the
  // padded stride from ImageStride8; 32-bit rows are width words apart, and the top byte is masked
  // off, leaving the low 24 bits.
  static uint32_t At(unsigned n, int x, int y) {
    GdiFlush();
    const ImageRecord& r = vnx_images[n];
    if (r.bits == 8) return vnx_pixels8[n][y * ImageStride8(r.width) + x];
    return vnx_pixels32[n][y * r.width + x] & 0xFFFFFF;
  }
  // Unlike At, keeps the top byte of 32-bit words, so a test can check that inversion leaves it
  // zero; rows come out in order, each width entries long.
  static std::vector<uint32_t> Raw(unsigned n) {
    GdiFlush();
    const ImageRecord& r = vnx_images[n];
    std::vector<uint32_t> out;
    for (int y = 0; y < r.height; y++)
      for (int x = 0; x < r.width; x++)
        out.push_back(r.bits == 8 ? vnx_pixels8[n][y * ImageStride8(r.width) + x]
                                  : vnx_pixels32[n][y * r.width + x]);
    return out;
  }
};

TEST_F(TestPatterns, RgbSamplePoints) {
  ASSERT_EQ(CreateImage(0, "p", 0, 0, 256, 256, 32, 100), 0);
  TestPatternRgb();
  EXPECT_EQ(At(0, 0, 0), 0x0000FFu);
  EXPECT_EQ(At(0, 255, 255), 0xFEFE01u);
  EXPECT_EQ(At(0, 128, 0), 0x7F00C0u);
}

TEST_F(TestPatterns, PlaneSamplePointsAndBlackCentres) {
  ASSERT_EQ(CreateImage(0, "p", 0, 0, 256, 256, 32, 100), 0);
  TestPatternYCrCb();
  EXPECT_EQ(At(0, 255, 128), 0xFFEEFFu);
  EXPECT_EQ(At(0, 138, 128), 0x141124u);  // (20, 17, 36)
  EXPECT_EQ(At(0, 128, 128), 0u);
  TestPatternYuv();
  EXPECT_EQ(At(0, 128, 128), 0u);
  EXPECT_NE(At(0, 255, 128), 0xFFEEFFu);
  TestPatternYiq();
  EXPECT_EQ(At(0, 128, 128), 0u);
  // Odd sizes: the centre is (w/2, h/2).
  ASSERT_EQ(CreateImage(1, "q", 0, 0, 101, 37, 32, 100), 0);
  TestPatternYCrCb();
  // For 101 by 37, integer halves put the centre at (50, 18).
  EXPECT_EQ(At(1, 50, 18), 0u);
}

TEST_F(TestPatterns, HsvColumnAndRows) {
  ASSERT_EQ(CreateImage(0, "p", 0, 0, 120, 40, 32, 100), 0);
  TestPatternHsv();
  EXPECT_EQ(At(0, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(At(0, 0, 20), 0xFF0000u);
  EXPECT_EQ(At(0, 0, 39), 0x0D0000u);
  for (int x = 0; x < 120; x += 7) {
    EXPECT_EQ(At(0, x, 0), 0xFFFFFFu) << x;
    // Along the middle row every sampled column, x = 0, 7, ..., 119, is fully saturated at full
    // value whatever its hue.
    EXPECT_EQ(VNX_GetSaturation(At(0, x, 20)), 255) << x;
    EXPECT_EQ(VNX_GetHsvValue(At(0, x, 20)), 255) << x;
  }
}

TEST_F(TestPatterns, OnePixelHighPatterns) {
  ASSERT_EQ(CreateImage(0, "p", 0, 0, 64, 1, 32, 100), 0);
  TestPatternHsv();  // h/2 is 0: drawn as the saturated middle row
  EXPECT_EQ(At(0, 0, 0), 0xFF0000u);
  for (int x = 0; x < 64; x += 5) {
    EXPECT_EQ(VNX_GetSaturation(At(0, x, 0)), 255) << x;
    EXPECT_EQ(VNX_GetHsvValue(At(0, x, 0)), 255) << x;
  }
  TestPatternGrey();  // row 0 gets 255 - g
  EXPECT_EQ(At(0, 0, 0), 0xFFFFFFu);
  // Column 32 of 64: integer maths gives 255*32/64 = 127, so row 0 shows 255 - 127 = 128 in all
  // three channels.
  EXPECT_EQ(At(0, 32, 0), (255u - 255u * 32 / 64) * 0x010101u);
}

TEST_F(TestPatterns, GreyOnEightBitInstallsGreyTable) {
  ASSERT_EQ(CreateImage(0, "g", 0, 0, 256, 10, 8, 100), 0);
  RGBQUAD odd[256] = {};
  VNX_SetColorTable(odd, 256);  // all black: the pattern must put greys back
  TestPatternGrey();
  RGBQUAD table[256];
  ASSERT_EQ(VNX_GetColorTable(table), 0);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(table[i].rgbRed, i);
    ASSERT_EQ(table[i].rgbGreen, i);
    ASSERT_EQ(table[i].rgbBlue, i);
  }
  EXPECT_EQ(At(0, 100, 0), 99u);        // 255*100/256
  EXPECT_EQ(At(0, 100, 4), 99u);        // upper half: rows 0..4
  EXPECT_EQ(At(0, 100, 5), 255u - 99);  // lower half
  // Column 0 has g = 0, so the lower half, row 9 included, shows 255.
  EXPECT_EQ(At(0, 0, 9), 255u);
}

TEST_F(TestPatterns, EightBitKeepsTheLowByte) {
  ASSERT_EQ(CreateImage(0, "g", 0, 0, 256, 256, 8, 100), 0);
  TestPatternRgb();
  // Only the low byte of each 32-bit pattern colour reaches an eight-bit pixel: 0x0000FF gives
  // 0xFF, 0xFEFE01 gives 0x01 and 0x7F00C0 gives 0xC0.
  EXPECT_EQ(At(0, 0, 0), 0xFFu);
  EXPECT_EQ(At(0, 255, 255), 0x01u);
  EXPECT_EQ(At(0, 128, 0), 0xC0u);
}

TEST_F(TestPatterns, InvertTwiceRestores) {
  ASSERT_EQ(CreateImage(0, "p", 0, 0, 33, 17, 32, 100), 0);
  TestPatternRgb();
  const auto before = Raw(0);
  InvertImage(0);
  // Inverting 0x0000FF at the top-left corner gives 0xFFFF00 in the colour bits.
  EXPECT_EQ(At(0, 0, 0), 0xFFFF00u);
  EXPECT_EQ(Raw(0)[0], 0x00FFFF00u) << "the top byte of a colour word stays 0";
  InvertImage(0);
  EXPECT_EQ(Raw(0), before);

  ASSERT_EQ(CreateImage(1, "g", 0, 0, 7, 5, 8, 100), 0);
  TestPatternGrey();
  const auto before8 = Raw(1);
  InvertImage(1);
  const auto inverted = Raw(1);
  // Each eight-bit index is replaced by 255 minus itself.
  for (size_t i = 0; i < before8.size(); i++) ASSERT_EQ(inverted[i], 255 - before8[i]) << i;
  InvertImage(1);
  EXPECT_EQ(Raw(1), before8);
}

// With the current number free or out of range, no pattern or inversion
// touches another image or opens a window.
TEST_F(TestPatterns, NothingWithoutAnImage) {
  // Two bystanders, one of each depth, filled with distinct values so any stray write shows up in
  // Raw.
  ASSERT_EQ(CreateImage(0, "bystander", 0, 0, 6, 4, 32, 100), 0);
  ASSERT_EQ(CreateImage(1, "bystander8", 0, 0, 6, 4, 8, 100), 0);
  GdiFlush();
  for (int i = 0; i < 6 * 4; i++) vnx_pixels32[0][i] = 0x00123456u + uint32_t(i);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) vnx_pixels8[1][y * ImageStride8(6) + x] = uint8_t(7 * y + x);
  const auto before0 = Raw(0), before1 = Raw(1);
  const HWND window0 = vnx_images[0].window, window1 = vnx_images[1].window;
  // 3 is a free number and 300 lies beyond the 256 image slots; no pattern may touch either
  // bystander in both cases.
  for (unsigned current : {3u, 300u}) {
    vnx_current_image = current;
    TestPatternRgb();
    TestPatternHsv();
    TestPatternYCrCb();
    TestPatternYuv();
    TestPatternYiq();
    TestPatternGrey();
  }
  // InvertImage takes its number directly, with the same free and out-of-range cases.
  InvertImage(3);
  InvertImage(400);
  PumpMessages();
  EXPECT_EQ(Raw(0), before0);
  EXPECT_EQ(Raw(1), before1);
  // No pattern may have created an image on the free number.
  for (unsigned n = 2; n < 256; n++) EXPECT_EQ(vnx_images[n].in_use, 0u) << n;
  EXPECT_EQ(vnx_images[0].window, window0);
  EXPECT_EQ(vnx_images[1].window, window1);
  // Puts the current image back for the tests that follow.
  vnx_current_image = 0;
}

}  // namespace
