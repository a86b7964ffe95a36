// Zoom fitting from a table of cases, and the wheel/keypad steps.
#include "image/pure/zoom_fit.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Limits of a 1920 x 1080 screen with a 23-pixel caption, a 112-pixel
// minimum window width and 27-pixel minimum height, 4-pixel frames.
const SizeLimits kScreen{112 - 2 * 4, 27 - 2 * 4 - 23, 1920, 1080 - 23};

struct FitCase {
  const char* what;
  int width, height, zoom;
  SizeLimits limits;
  int ok, zoom_out, view_width, view_height;
};

const FitCase kCases[] = {
    {"unchanged at 100", 640, 480, 100, kScreen, 1, 100, 640, 480},
    {"wheel steps stay exact: 111", 320, 240, 111, kScreen, 1, 111, 355, 266},
    {"wheel steps stay exact: 123", 320, 240, 123, kScreen, 1, 123, 393, 295},
    {"wheel steps stay exact: 137", 320, 240, 137, kScreen, 1, 137, 438, 328},
    {"wheel steps stay exact: 81", 320, 240, 81, kScreen, 1, 81, 259, 194},
    {"lowered to the screen", 640, 480, 1000, kScreen, 1, 220, 1408, 1056},
    {"5000 gives the largest fitting zoom", 640, 480, 5000, kScreen, 1, 220, 1408, 1056},
    {"width bound first", 1000, 100, 1000, kScreen, 1, 192, 1920, 192},
    {"half", 640, 480, 50, kScreen, 1, 50, 320, 240},
    {"truncated view", 333, 333, 50, kScreen, 1, 50, 166, 166},
    {"1 x 1 raised to the minimum width", 1, 1, 100, kScreen, 1, 10400, 104, 104},
    {"zoom 0 raised to the minimum", 640, 480, 0, kScreen, 1, 17, 108, 81},
    {"negative zoom raised to the minimum", 640, 480, -50, kScreen, 1, 17, 108, 81},
    {"minimum height decides", 10, 5, 100, SizeLimits{20, 50, 1920, 1057}, 1, 1000, 100, 50},
    {"raised past the maximum", 1000, 1, 1, SizeLimits{10, 50, 1920, 1057}, 0, 0, 0, 0},
    {"huge image shrinks", 30000, 30000, 100, kScreen, 1, 3, 900, 900},
    {"too wide to show", 300000, 1, 100, kScreen, 0, 0, 0, 0},
    {"extended limits", 640, 480, 400, SizeLimits{1, 1, 3840, 2160}, 1, 400, 2560, 1920},
    {"extended limits, 1 x 1", 1, 1, 100, SizeLimits{1, 1, 3840, 2160}, 1, 100, 1, 1},
    {"width 0 is refused", 0, 10, 100, kScreen, 0, 0, 0, 0},
    {"height 0 is refused", 10, 0, 100, kScreen, 0, 0, 0, 0},
    {"empty limits are refused", 10, 10, 100, SizeLimits{0, 0, 0, 0}, 0, 0, 0, 0},
    {"no overflow in width x zoom", INT_MAX, 1, INT_MAX, kScreen, 0, 0, 0, 0},
    {"no overflow in a large zoom", 2000, 2000, INT_MAX, kScreen, 1, 52, 1040, 1040},
    {"minimum of 0 needs no raise", 1000, 1, 1, SizeLimits{5, 0, 1920, 1057}, 1, 1, 10, 0},
    {"negative minimum needs no raise", 3, 3, 0, SizeLimits{-4, -9, 1920, 1057}, 1, 33, 0, 0},
};

TEST(FitZoomToLimits, TableOfCases) {
  for (const FitCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ZoomFit f = FitZoomToLimits(c.width, c.height, c.zoom, c.limits);
    EXPECT_EQ(f.ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(f.zoom, c.zoom_out);
    EXPECT_EQ(f.view_width, c.view_width);
    EXPECT_EQ(f.view_height, c.view_height);
  }
}

TEST(FitZoomToLimits, ResultAlwaysWithinLimits) {
  const int sizes[] = {1, 2, 3, 7, 100, 479, 640, 1919, 1920, 4000};
  const int zooms[] = {-5, 0, 1, 9, 50, 99, 100, 101, 137, 1000, 100000};
  for (int w : sizes)
    for (int h : sizes)
      for (int z : zooms) {
        ZoomFit f = FitZoomToLimits(w, h, z, kScreen);
        if (!f.ok) continue;
        SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << z);
        EXPECT_GE(f.view_width, kScreen.min_width);
        EXPECT_GE(f.view_height, kScreen.min_height);
        EXPECT_LE(f.view_width, kScreen.max_width);
        EXPECT_LE(f.view_height, kScreen.max_height);
        EXPECT_EQ(f.view_width, int(int64_t(f.zoom) * w / 100));
        EXPECT_EQ(f.view_height, int(int64_t(f.zoom) * h / 100));
      }
}

TEST(ZoomSteps, WheelAndKeypadSequences) {
  int up[4] = {100, 0, 0, 0};
  for (int i = 1; i < 4; i++) up[i] = ZoomStepUp(up[i - 1]);
  EXPECT_EQ(up[1], 111);
  EXPECT_EQ(up[2], 123);
  EXPECT_EQ(up[3], 137);
  EXPECT_EQ(ZoomStepDown(100), 90);
  EXPECT_EQ(ZoomStepDown(90), 81);
}

}  // namespace
