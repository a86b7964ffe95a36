// Where a rectangle placed at (x, y) overlaps an image: the pixels a paste or
// a drawn picture may touch. Pure arithmetic.
#pragma once

// Columns x0..x1-1 and rows y0..y1-1 (half open); empty when they do not overlap.
struct PixelRect {
  int x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  int Width() const { return Empty() ? 0 : x1 - x0; }
  int Height() const { return Empty() ? 0 : y1 - y0; }
};

// The part of the width x height rectangle at (x, y) that lies inside an image
// of image_width x image_height. Any ints: x + width may pass INT_MAX.
PixelRect ClipToImage(int x, int y, int width, int height, int image_width, int image_height);
