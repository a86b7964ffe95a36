// Clipping a placed rectangle to an image, from a table of cases.
#include "image/pure/clip_rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ClipCase {
  const char* what;
  int x, y, width, height;   // placed rectangle
  int image_width, image_height;
  bool empty;
  int x0, y0, x1, y1;        // expected when not empty
};

const ClipCase kCases[] = {
    {"inside", 2, 3, 4, 5, 10, 10, false, 2, 3, 6, 8},
    {"the whole image", 0, 0, 10, 8, 10, 8, false, 0, 0, 10, 8},
    {"larger than the image", -5, -5, 30, 30, 10, 8, false, 0, 0, 10, 8},
    {"over the left and top edges", -3, -2, 5, 4, 10, 10, false, 0, 0, 2, 2},
    {"over the right and bottom edges", 8, 7, 5, 5, 10, 9, false, 8, 7, 10, 9},
    {"one pixel in the far corner", 9, 9, 1, 1, 10, 10, false, 9, 9, 10, 10},
    {"left of the image", -5, 0, 5, 5, 10, 10, true, 0, 0, 0, 0},
    {"right of the image", 10, 0, 5, 5, 10, 10, true, 0, 0, 0, 0},
    {"below the image", 0, 10, 5, 5, 10, 10, true, 0, 0, 0, 0},
    {"zero width", 3, 3, 0, 5, 10, 10, true, 0, 0, 0, 0},
    {"negative height", 3, 3, 5, -2, 10, 10, true, 0, 0, 0, 0},
    {"far edge beyond INT_MAX", 5, 5, INT_MAX, INT_MAX, 10, 10, false, 5, 5, 10, 10},
    {"far edge below INT_MIN", INT_MIN, INT_MIN, INT_MIN, INT_MIN, 10, 10, true, 0, 0, 0, 0},
    {"start at INT_MAX", INT_MAX, 0, 1, 1, 10, 10, true, 0, 0, 0, 0},
};

TEST(ClipToImage, TableOfCases) {
  for (const ClipCase& c : kCases) {
    SCOPED_TRACE(c.what);
    PixelRect r = ClipToImage(c.x, c.y, c.width, c.height, c.image_width, c.image_height);
    EXPECT_EQ(c.empty, r.Empty());
    if (c.empty) {
      EXPECT_EQ(0, r.Width());
      EXPECT_EQ(0, r.Height());
      continue;
    }
    EXPECT_EQ(c.x0, r.x0);
    EXPECT_EQ(c.y0, r.y0);
    EXPECT_EQ(c.x1, r.x1);
    EXPECT_EQ(c.y1, r.y1);
    EXPECT_EQ(c.x1 - c.x0, r.Width());
    EXPECT_EQ(c.y1 - c.y0, r.Height());
  }
}

}  // namespace
