// Zoom fitting: keeps an image window's client area within size limits while
// staying as close as it can to the requested zoom. Pure arithmetic.
#pragma once

struct SizeLimits {
  int min_width;
  int min_height;
  int max_width;
  int max_height;
};

struct ZoomFit {
  int ok;        // 1 when a zoom fits
  int zoom;      // percent actually used
  int view_width;
  int view_height;
};

ZoomFit FitZoomToLimits(int width, int height, int zoom, const SizeLimits& limits);

// Wheel and keypad steps: (10z + 4) / 9 up, (9z + 5) / 10 down.
inline int ZoomStepUp(int zoom) { return (10 * zoom + 4) / 9; }
inline int ZoomStepDown(int zoom) { return (9 * zoom + 5) / 10; }
