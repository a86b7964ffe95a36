// Index maps and pixel loops of the quarter turns and mirrors, and the size
// arithmetic of the scalings. Pure: no platform headers.
//
// Rotations read a packed source (rows of `width` pixels, no gaps) and write
// rows of the turned image at the destination's own stride in bytes, so
// 8-bit images with padded rows keep every pixel.
#pragma once

#include <cstddef>
#include <cstdint>

// Index in the packed w x h source of the pixel that lands at (x, y) of the
// h x w result.
// Clockwise: new (x, y) takes old (y, h - 1 - x).
inline size_t RotateRightSourceIndex(int x, int y, int width, int height) {
  return size_t(height - 1 - x) * size_t(width) + size_t(y);
}
// Counter-clockwise: new (x, y) takes old (width - 1 - y, x).
inline size_t RotateLeftSourceIndex(int x, int y, int width, int height) {
  (void)height;
  return size_t(x) * size_t(width) + size_t(width - 1 - y);
}

// Quarter turn of a packed width x height block of 1- or 4-byte pixels into
// `dst`, whose rows (height pixels each) are dst_stride bytes apart.
// Returns 0, or 1 for bad arguments (nothing written).
int RotatePixels(const void* src, int width, int height, int bytes_per_pixel, void* dst,
                 int dst_stride, bool clockwise);

// Mirrors in place; stride in bytes. Return 0, or 1 for bad arguments.
int MirrorLeftRight(void* data, int width, int height, int stride, int bytes_per_pixel);
int MirrorTopBottom(void* data, int width, int height, int stride, int bytes_per_pixel);

// Scaled length (length * per_mille + 500) / 1000, rounded half up; at least 1,
// and at most INT32_MAX.
int ScaledLength(int length, int per_mille);
