// Flips, quarter turns and scalings of real images.
#include "core/platform.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts and ends with no image slot in use, so every test can create slot 0 afresh.
class Transforms : public testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    DestroyAll();
  }
  void TearDown() override { DestroyAll(); }
  // Destroys every slot from 0 to 255 that is in use, then pumps the thread's messages so the
  // destroyed windows' messages are handled before the next step.
  static void DestroyAll() {
    for (unsigned n = 0; n < 256; n++)
      if (vnx_images[n].in_use) VNX_DestroyImage(n);
    PumpMessages();
  }
  // Image n with pixel (x, y) = code(x, y).
  template <typename Code>
  static void Make(unsigned n, int w, int h, int bits, Code code) {
    // Zoom 100 at position 0,0. The size is streamed so a failure names the case that could not be
    // created.
    ASSERT_EQ(CreateImage(n, "turn me", 0, 0, w, h, bits, 100), 0) << w << "x" << h;
    // Pending GDI drawing must reach the bitmap before its pixels are written directly.
    GdiFlush();
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        // 32-bit rows hold exactly w pixels. 8-bit rows are ImageStride8(w) bytes long, and the
        // 8-bit turn test reads a width of 3 with a stride of 4.
        if (bits == 32) vnx_pixels32[n][y * w + x] = code(x, y);
        else vnx_pixels8[n][y * ImageStride8(w) + x] = uint8_t(code(x, y));
      }
  }
  // All pixels row by row (bytes widened for 8-bit images).
  static std::vector<uint32_t> Pixels(unsigned n) {
    GdiFlush();
    const ImageRecord& r = vnx_images[n];
    std::vector<uint32_t> out;
    for (int y = 0; y < r.height; y++)
      for (int x = 0; x < r.width; x++)
        out.push_back(r.bits == 32 ? vnx_pixels32[n][y * r.width + x]
                                   : vnx_pixels8[n][y * ImageStride8(r.width) + x]);
    return out;
  }
};

// For a width of 3 this spells the rows a b c, d e f, and so on.
uint32_t Abc(int x, int y) { return uint32_t('a' + y * 3 + x); }

TEST_F(Transforms, RightTurnOfThreeByTwo) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 3, 2, 32, Abc));  // rows (a b c) (d e f)
  ASSERT_EQ(RotateImageRight(0), 0);
  EXPECT_EQ(vnx_images[0].width, 2);
  EXPECT_EQ(vnx_images[0].height, 3);
  // A right turn makes new (x, y) take old (y, h - 1 - x). New (0,0) takes old (0,1) = 'd', and
  // new (1,0) takes old (0,0) = 'a'.
  EXPECT_EQ(Pixels(0), (std::vector<uint32_t>{'d', 'a', 'e', 'b', 'f', 'c'}));
  EXPECT_STREQ(vnx_images[0].title, "turn me");
}

TEST_F(Transforms, LeftTurnOfThreeByTwo) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 3, 2, 32, Abc));
  ASSERT_EQ(RotateImageLeft(0), 0);
  EXPECT_EQ(vnx_images[0].width, 2);
  EXPECT_EQ(vnx_images[0].height, 3);
  // A left turn makes new (x, y) take old (w - 1 - y, x). New (0,0) takes old (2,0) = 'c', and new
  // (1,0) takes old (2,1) = 'f'.
  EXPECT_EQ(Pixels(0), (std::vector<uint32_t>{'c', 'f', 'b', 'e', 'a', 'd'}));
}

TEST_F(Transforms, FourTurnsRestoreBothBitDepths) {
  auto code = [](int x, int y) { return uint32_t(x * 7 + y * 31 + 1); };
  // 8-bit widths not a multiple of 4 each way.
  const int sizes[][3] = {{37, 22, 32}, {5, 3, 8}, {7, 13, 8}, {6, 1, 8}};
  // Each entry is width, height, bits. The 8-bit sizes have odd widths and heights, so the rows
  // are padded both before and after a turn.
  for (const auto& s : sizes) {
    ASSERT_NO_FATAL_FAILURE(Make(0, s[0], s[1], s[2], code));
    const auto before = Pixels(0);
    for (bool right : {true, false}) {
      // The left pass starts from the result of the right pass, so each direction must restore the
      // image on its own.
      for (int i = 0; i < 4; i++) ASSERT_EQ(right ? RotateImageRight(0) : RotateImageLeft(0), 0);
      EXPECT_EQ(vnx_images[0].width, s[0]);
      EXPECT_EQ(vnx_images[0].height, s[1]);
      EXPECT_EQ(Pixels(0), before) << s[0] << "x" << s[1] << "/" << s[2] << (right ? " right" : " left");
    }
    VNX_DestroyImage(0);
  }
}

TEST_F(Transforms, EightBitTurnKeepsEveryPixelAndTheColourTable) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 5, 3, 8, [](int x, int y) { return uint32_t(1 + y * 5 + x); }));
  RGBQUAD table[256] = {};
  table[7] = RGBQUAD{1, 2, 3, 0};
  VNX_SelectImage(0);
  // RGBQUAD holds blue, green, red, then a reserved byte, so entry 7 is blue 1, red 3.
  ASSERT_EQ(VNX_SetColorTable(table, 256), 0);
  ASSERT_EQ(RotateImageRight(0), 0);
  ASSERT_EQ(vnx_images[0].width, 3);
  ASSERT_EQ(vnx_images[0].height, 5);
  // New (x, y) takes old (y, h - 1 - x).
  GdiFlush();
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 3; x++)
      EXPECT_EQ(vnx_pixels8[0][y * 4 + x], 1 + (2 - x) * 5 + y) << x << "," << y;
  RGBQUAD after[256];
  VNX_SelectImage(0);
  ASSERT_EQ(VNX_GetColorTable(after), 0);
  EXPECT_EQ(after[7].rgbBlue, 1);
  EXPECT_EQ(after[7].rgbRed, 3);
}

TEST_F(Transforms, FlipsMirrorAndTwiceRestore) {
  for (int bits : {32, 8}) {
    ASSERT_NO_FATAL_FAILURE(Make(0, 5, 3, bits, [](int x, int y) { return uint32_t(10 + y * 5 + x); }));
    const auto before = Pixels(0);
    FlipImageHorizontal(0);
    auto h = Pixels(0);
    // Indices are row-major over a width of 5. A horizontal flip sends (0,0) to (4,0), keeps the
    // middle column (index 2) in place, and index 9, (4,1), takes index 5, (0,1).
    EXPECT_EQ(h[0], before[4]);
    EXPECT_EQ(h[2], before[2]);
    EXPECT_EQ(h[9], before[5]);
    FlipImageHorizontal(0);
    EXPECT_EQ(Pixels(0), before) << bits;
    FlipImageVertical(0);
    auto v = Pixels(0);
    // A vertical flip of 3 rows puts row 2 first (index 10), and the middle row (index 7) stays in
    // place.
    EXPECT_EQ(v[0], before[10]);
    EXPECT_EQ(v[7], before[7]);
    FlipImageVertical(0);
    EXPECT_EQ(Pixels(0), before) << bits;
    EXPECT_EQ(vnx_images[0].width, 5);
    VNX_DestroyImage(0);
  }
}

TEST_F(Transforms, ScaledSizes) {
  struct Case {
    int w, h, per_mille, new_w, new_h;
  } cases[] = {{101, 51, 500, 51, 26}, {1, 1, 707, 1, 1}, {100, 100, 707, 71, 71},
               {71, 71, 1414, 100, 100}, {30, 20, 2000, 60, 40}};
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Make(0, c.w, c.h, 32, [](int, int) { return 0x123456u; }));
    ASSERT_EQ(ScaleImage(0, c.per_mille), 0);
    EXPECT_EQ(vnx_images[0].width, c.new_w) << c.w << "x" << c.h << " " << c.per_mille;
    EXPECT_EQ(vnx_images[0].height, c.new_h);
    EXPECT_STREQ(vnx_images[0].title, "turn me");
    VNX_DestroyImage(0);
  }
}

TEST_F(Transforms, ScalingStretchesThePicture) {
  // Left half red, right half blue; doubled, the halves stay halves.
  ASSERT_NO_FATAL_FAILURE(Make(0, 20, 10, 32, [](int x, int) { return x < 10 ? 0xFF0000u : 0x0000FFu; }));
  ASSERT_EQ(ScaleImage(0, 2000), 0);
  auto p = Pixels(0);
  ASSERT_EQ(p.size(), 40u * 20u);
  // Only the colour bytes are compared. The sampled columns lie well away from the boundary at
  // column 20 of 40.
  EXPECT_EQ(p[5 * 40 + 2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(p[5 * 40 + 37] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(p[19 * 40 + 0] & 0xFFFFFF, 0xFF0000u);
  // Halving the doubled image brings it back to 20x10.
  ASSERT_EQ(ScaleImage(0, 500), 0);
  p = Pixels(0);
  ASSERT_EQ(p.size(), 20u * 10u);
  EXPECT_EQ(p[3 * 20 + 1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(p[3 * 20 + 18] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(Transforms, EightBitScalingKeepsIndices) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 12, 8, 8, [](int, int) { return 77u; }));
  ASSERT_EQ(ScaleImage(0, 2000), 0);
  EXPECT_EQ(vnx_images[0].bits, 8u);
  const auto p = Pixels(0);
  ASSERT_EQ(p.size(), 24u * 16u);
  // Doubling an 8-bit image must keep it 8-bit and leave every index unchanged.
  for (uint32_t v : p) ASSERT_EQ(v, 77u);
}

TEST_F(Transforms, BadNumbers) {
  // Slot 5 is not in use and slot 300 is past the 256 slots, so both are rejected with 1. The
  // flips return nothing and must only leave the slots untouched.
  EXPECT_EQ(RotateImageRight(5), 1);
  EXPECT_EQ(RotateImageLeft(300), 1);
  EXPECT_EQ(ScaleImage(5, 500), 1);
  FlipImageHorizontal(300);
  FlipImageVertical(5);
  ASSERT_NO_FATAL_FAILURE(Make(0, 4, 4, 32, Abc));
  // A zero or negative factor is rejected and the size stays 4x4.
  EXPECT_EQ(ScaleImage(0, 0), 1);
  EXPECT_EQ(ScaleImage(0, -500), 1);
  EXPECT_EQ(vnx_images[0].width, 4);
}

TEST_F(Transforms, AFailedTurnLosesNothing) {
  // Wide and flat: turned upright it cannot be shown within the screen.
  const SizeLimits limits = GetImageSizeLimits(1);
  const int w = limits.max_width, h = 4;
  int z, vw, vh;
  // The test only makes sense when the flat image fits at zoom 100 and the turned one does not;
  // any other screen skips it.
  if (FitZoom(w, h, 100, 1, &z, &vw, &vh) != 0 || FitZoom(h, w, 100, 1, &z, &vw, &vh) == 0)
    GTEST_SKIP() << "screen limits allow the turn";
  ASSERT_NO_FATAL_FAILURE(Make(0, w, h, 32, [](int x, int y) { return uint32_t(x + y * 7); }));
  const auto before = Pixels(0);
  // The refused turn must keep the slot, its width and every pixel.
  EXPECT_NE(RotateImageRight(0), 0);
  ASSERT_EQ(vnx_images[0].in_use, 1u) << "the image is still there";
  EXPECT_EQ(vnx_images[0].width, w);
  EXPECT_EQ(Pixels(0), before);
}

}  // namespace
