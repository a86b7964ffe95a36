// The colour readings of the image window's tool menu, split at the pick:
// the Command* functions of imgproc.h pick a point, row or rectangle and then
// call these, which work on the current image (the picked one).
#pragma once

#include <cstdint>

enum {
  IDM_IW_PIXEL = 1015,
  IDM_IW_LINE_RGB = 1016,
  IDM_IW_LINE_HSV = 1017,
  IDM_IW_LINE_YCRCB = 1018,
  IDM_IW_LINE_CRCB = 1021,
  IDM_IW_AREA_CRCB = 1022,
  IDM_IW_LINE_LUMI = 1070,
};

// A result image at the lowest number whose creation succeeds (trying 0 to
// 255, window at the work area's corner, zoom 100); it becomes current.
// Returns its number, or -1 when every number failed.
int CreateResultImage(const char* title, int width, int height, int bits);

// Prints the readings of pixel (x, y) of the current image to the console.
void PrintPixelReading(int x, int y);

// Draws the view of row y of the current image for one of the line commands
// into a new image. Returns the view's number, or -1 when nothing was drawn
// (no image, a view that does not suit the image's bit depth, no free number).
int DrawLineView(int command, int y);

// Draws the Cb/Cr plane of the rectangle (x0, y0)-(x1, y1) of the current
// 32-bit image into a new 256 x 256 image. Returns its number or -1.
int DrawAreaCrCbView(int x0, int y0, int x1, int y1);
