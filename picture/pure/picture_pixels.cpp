/*
 * Checks a decoded picture's size against a caller's limits, clears the unused top byte of each
 * pixel word, and turns pixel rows into packed grey bytes while counting saturated pixels. The
 * source rows are `stride` words apart.
 */
#include "picture/pure/picture_pixels.h"

PictureStatus CheckPictureSize(uint64_t width, uint64_t height, const PictureLimits& limits) {
  if (width == 0 || height == 0) return PictureStatus::kEmpty;
  // A max_side of 0 or below becomes 0, so any picture with pixels is then too large.
  const uint64_t side = limits.max_side > 0 ? uint64_t(limits.max_side) : 0;
  if (width > side || height > side) return PictureStatus::kTooLarge;
  // Both sides fit an int here, so the product cannot wrap.
  if (width * height > limits.max_pixels) return PictureStatus::kTooLarge;
  return PictureStatus::kOk;
}

void KeepColourWords(uint32_t* pixels, int width, int height, size_t stride) {
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + size_t(y) * stride;
    for (int x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
  }
}

uint64_t PictureToGrey(const uint32_t* pixels, int width, int height, size_t stride, uint8_t* grey,
                       uint8_t* saturated) {
  uint64_t count = 0;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + size_t(y) * stride;
    // Grey rows are packed width bytes apart, unlike the source rows: with width 640 and stride
    // 700, row 1 is read from word 700 but written at byte 640.
    uint8_t* out = grey + size_t(y) * size_t(width);
    uint8_t* flags = saturated ? saturated + size_t(y) * size_t(width) : nullptr;
    for (int x = 0; x < width; ++x) {
      out[x] = PictureGrey(row[x]);
      const bool clipped = PictureSaturated(row[x]);
      count += clipped;
      if (flags) flags[x] = clipped;
    }
  }
  return count;
}
