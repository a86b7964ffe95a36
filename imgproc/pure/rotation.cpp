/*
 * Runs the pixel loops of the quarter turns and mirrors over raw rows of 1- or 4-byte pixels.
 * RotatePixels copies a packed source into a strided destination through the index maps. The
 * mirrors swap pixels or whole rows in place. Every entry point checks its arguments first and
 * returns 1 without touching memory when they fail, or 0 when it succeeds.
 */
#include "imgproc/pure/rotation.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool ValidBlock(const void* p, int width, int height, int bytes_per_pixel) {
  // Zero or negative sizes are refused here, which also keeps width - 1 and height - 1 in the
  // loops from going negative.
  return p && width > 0 && height > 0 && (bytes_per_pixel == 1 || bytes_per_pixel == 4);
}

template <typename Pixel>
void Rotate(const Pixel* src, int width, int height, uint8_t* dst, int dst_stride, bool clockwise) {
  // The result is height pixels wide and width rows high.
  for (int y = 0; y < width; ++y) {
    // The turned image has width rows of height pixels. Each row is addressed in bytes at
    // dst_stride, so any padding between rows is left alone.
    Pixel* row = reinterpret_cast<Pixel*>(dst + size_t(y) * size_t(dst_stride));
    for (int x = 0; x < height; ++x) {
      row[x] = src[clockwise ? RotateRightSourceIndex(x, y, width, height)
                             : RotateLeftSourceIndex(x, y, width, height)];
    }
  }
}

}  // namespace

int RotatePixels(const void* src, int width, int height, int bytes_per_pixel, void* dst,
                 int dst_stride, bool clockwise) {
  // A destination row must hold one turned row: height 3 with 1-byte pixels needs a stride of at
  // least 3.
  if (!ValidBlock(src, width, height, bytes_per_pixel) || !dst ||
      int64_t(dst_stride) < int64_t(height) * bytes_per_pixel) {
    return 1;
  }
  uint8_t* out = static_cast<uint8_t*>(dst);
  if (bytes_per_pixel == 4) {
    Rotate(static_cast<const uint32_t*>(src), width, height, out, dst_stride, clockwise);
  } else {
    Rotate(static_cast<const uint8_t*>(src), width, height, out, dst_stride, clockwise);
  }
  return 0;
}

int MirrorLeftRight(void* data, int width, int height, int stride, int bytes_per_pixel) {
  if (!ValidBlock(data, width, height, bytes_per_pixel) ||
      int64_t(stride) < int64_t(width) * bytes_per_pixel) {
    return 1;
  }
  uint8_t* base = static_cast<uint8_t*>(data);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = base + size_t(y) * size_t(stride);
    // The indices meet in the middle, so an odd width leaves its centre column in place, and a
    // width of 1 swaps nothing.
    for (int l = 0, r = width - 1; l < r; ++l, --r) {
      uint8_t tmp[4];
      std::memcpy(tmp, row + size_t(l) * bytes_per_pixel, bytes_per_pixel);
      std::memcpy(row + size_t(l) * bytes_per_pixel, row + size_t(r) * bytes_per_pixel, bytes_per_pixel);
      std::memcpy(row + size_t(r) * bytes_per_pixel, tmp, bytes_per_pixel);
    }
  }
  return 0;
}

int MirrorTopBottom(void* data, int width, int height, int stride, int bytes_per_pixel) {
  if (!ValidBlock(data, width, height, bytes_per_pixel) ||
      int64_t(stride) < int64_t(width) * bytes_per_pixel) {
    return 1;
  }
  uint8_t* base = static_cast<uint8_t*>(data);
  const size_t row_bytes = size_t(width) * bytes_per_pixel;
  for (int t = 0, b = height - 1; t < b; ++t, --b) {
    uint8_t* top = base + size_t(t) * size_t(stride);
    // Only the pixel bytes of each row are swapped, not the stride padding.
    std::swap_ranges(top, top + row_bytes, base + size_t(b) * size_t(stride));
  }
  return 0;
}

int ScaledLength(int length, int per_mille) {
  // For example, length 3 at 500 per mille gives (1500 + 500) / 1000 = 2. Length 1 at 100 per
  // mille gives 0, which is raised to 1.
  const int64_t scaled = (int64_t(length) * per_mille + 500) / 1000;
  if (scaled < 1) return 1;
  if (scaled > INT_MAX) return INT_MAX;
  return int(scaled);
}
