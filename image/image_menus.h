// The image window's two context menus and the commands of the tool menu.
// Runs on the worker thread, inside the image window procedure.
#pragma once

#include "core/platform.h"

// Tool menu identifiers (the image menu's are in image/image.h, the colour
// readings' in imgproc/colour_readings.h, the drawing commands' in
// imgproc/imgproc.h).
enum {
  IDM_IW_COLOUR_CHANGE = 1031,
  IDM_IW_TEST_RGB = 1053,
  IDM_IW_TEST_HSV = 1054,
  IDM_IW_TEST_YCRCB = 1055,
  IDM_IW_INVERT = 1058,
  IDM_IW_FLIP_HORZ = 1059,
  IDM_IW_FLIP_VERT = 1060,
  IDM_IW_ROTATE_RIGHT = 1061,
  IDM_IW_ROTATE_LEFT = 1062,
  IDM_IW_SIZE_50 = 1063,
  IDM_IW_SIZE_70 = 1064,
  IDM_IW_SIZE_141 = 1065,
  IDM_IW_SIZE_200 = 1066,
  IDM_IW_TEST_YUV = 1067,
  IDM_IW_TEST_YIQ = 1068,
  IDM_IW_TEST_GREY = 1071,
  IDM_IW_TT_DRAW = 1048,
  IDM_IW_TT_FONT = 1049,
};

// Builds the image menu (Ctrl not held) or the tool menu of image n, tracks
// it at the cursor for `window` and destroys it. The choice arrives as
// WM_COMMAND. Nothing opens when n names no image.
void ShowImageContextMenu(HWND window, int n, bool tool_menu);

// The commands of the tool menu. Returns false for an identifier that is not
// one of them.
bool RunImageToolCommand(HWND window, int n, int id);

// "Clipping" after its pick: copies (x0, y0)-(x1, y1) of image n (corners in
// any order) into a new image at the lowest free number, with n's bit depth
// and, for 8 bits, its colour table; shows it. Returns the new number or -1.
int ClipImageRegion(unsigned n, int x0, int y0, int x1, int y1);
