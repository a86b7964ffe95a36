// The picture loader's pure part: size limits, colour words, grey levels and
// saturation, and that its grey is the ISO analysis's level scale.
#include "picture/pure/picture_pixels.h"

#include "app/pure/beam_analysis.h"
#include "app/pure/iso_analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(PicturePixels, SizesAgainstLimits) {
  const PictureLimits replay{32767, uint64_t(1) << 26};
  const PictureLimits small{5, 20};
  struct Case {
    uint64_t width, height;
    PictureLimits limits;
    PictureStatus want;
  } cases[] = {
      {0, 4, small, PictureStatus::kEmpty},
      {4, 0, small, PictureStatus::kEmpty},
      {5, 4, small, PictureStatus::kOk},         // on both limits
      {6, 1, small, PictureStatus::kTooLarge},   // a side
      {1, 6, small, PictureStatus::kTooLarge},
      {5, 5, small, PictureStatus::kTooLarge},   // 25 pixels
      {32767, 1, replay, PictureStatus::kOk},
      {32768, 1, replay, PictureStatus::kTooLarge},
      {1, 32768, replay, PictureStatus::kTooLarge},
      {8192, 8192, replay, PictureStatus::kOk},  // 2^26 exactly
      {8193, 8192, replay, PictureStatus::kTooLarge},
      {uint64_t(1) << 32, uint64_t(1) << 32, replay, PictureStatus::kTooLarge},
      {uint64_t(1) << 32, 1, PictureLimits{}, PictureStatus::kTooLarge},  // beyond any int side
      {46341, 46341, PictureLimits{}, PictureStatus::kOk},                // over 2^31 pixels
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, CheckPictureSize(c.width, c.height, c.limits)) << c.width << " x " << c.height;
}

TEST(PicturePixels, ColourWordsLoseTheTopByteOnlyWithinTheRows) {
  std::vector<uint32_t> words = {0xFF123456u, 0x80FFFFFFu, 0xABCDEF01u,   // row 0 and one word past it
                                 0x01000000u, 0x00FF00FFu, 0xABCDEF01u};
  KeepColourWords(words.data(), 2, 2, 3);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x00123456u, 0x00FFFFFFu, 0xABCDEF01u,
                                          0x00000000u, 0x00FF00FFu, 0xABCDEF01u}));
}

// Grey = (77 R + 149 G + 29 B) / 255 to the nearest; saturated when any of
// R, G, B is 255.
TEST(PicturePixels, GreyAndSaturationOfKnownColours) {
  struct Case {
    uint32_t pixel;
    int grey;
    bool saturated;
  } cases[] = {
      {Rgb(0, 0, 0), 0, false},
      {Rgb(10, 10, 10), 10, false},
      {Rgb(254, 254, 254), 254, false},
      {Rgb(255, 255, 255), 255, true},
      {Rgb(255, 0, 0), 77, true},
      {Rgb(0, 255, 0), 149, true},
      {Rgb(0, 0, 255), 29, true},
      {Rgb(254, 0, 0), 77, false},      // 19558 / 255 = 76.7
      {Rgb(100, 50, 200), 82, false},   // 20950 / 255 = 82.2
      {Rgb(1, 0, 0), 0, false},         // 77 / 255 = 0.30
      {Rgb(0, 1, 0), 1, false},         // 149 / 255 = 0.58
      {0xFF000000u | Rgb(10, 10, 10), 10, false},  // the top byte is not a channel
      {0xFF000000u, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.grey, PictureGrey(c.pixel)) << std::hex << c.pixel;
    EXPECT_EQ(c.saturated, PictureSaturated(c.pixel)) << std::hex << c.pixel;
  }
}

TEST(PicturePixels, GreyMapAndSaturationFlagsOfRowsWithAStride) {
  // 3 x 2 pixels in rows of 4 words; the fourth word of each row is not the picture's.
  const uint32_t pixels[] = {Rgb(0, 0, 0),     Rgb(255, 0, 0), Rgb(7, 7, 7),       Rgb(255, 255, 255),
                             Rgb(200, 200, 200), Rgb(0, 0, 255), Rgb(255, 255, 255), Rgb(255, 255, 255)};
  uint8_t grey[6], flags[6];
  EXPECT_EQ(3u, PictureToGrey(pixels, 3, 2, 4, grey, flags));
  const uint8_t want_grey[6] = {0, 77, 7, 200, 29, 255}, want_flags[6] = {0, 1, 0, 0, 1, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(want_grey[i], grey[i]) << i;
    EXPECT_EQ(want_flags[i], flags[i]) << i;
  }
  EXPECT_EQ(3u, PictureToGrey(pixels, 3, 2, 4, grey, nullptr)) << "the count without the flags";
}

// A dark map in grey subtracts on the analysis's own scale: for grey pixels
// 255 x grey is the analysis's level, and the saturated share is the one it reads.
TEST(PicturePixels, GreyIsTheIsoLevelScaleAndSaturationItsShare) {
  for (int v = 0; v < 256; ++v) {
    const uint32_t pixel = Rgb(v, v, v);
    EXPECT_EQ(PixelWeightedSum(pixel, nullptr), 255u * PictureGrey(pixel)) << v;
  }
  // 8 x 8 of a dark ramp with 5 pixels at 255 in one channel or more.
  std::vector<uint32_t> frame(64);
  for (int i = 0; i < 64; ++i) frame[size_t(i)] = Rgb(i, i, i);
  const int hot[] = {3, 17, 30, 41, 63};
  const uint32_t colours[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255), Rgb(255, 1, 2)};
  for (int i = 0; i < 5; ++i) frame[size_t(hot[i])] = colours[i];
  std::vector<uint8_t> grey(64);
  const uint64_t saturated = PictureToGrey(frame.data(), 8, 8, 8, grey.data(), nullptr);
  EXPECT_EQ(5u, saturated);
  IsoFrame f;
  f.pixels = frame.data();
  f.width = f.height = f.stride = 8;
  EXPECT_DOUBLE_EQ(100.0 * 5 / 64, IsoAnalyseReference(f).saturatedPercent);
}

}  // namespace
