// The measurement and plots written the plain way, one pixel at a time with
// 64-bit sums. The fast versions in beam_analysis.cpp must agree with these
// bit for bit; the benchmark times both in the same run.
#include "app/pure/beam_analysis.h"

#include <cstring>

void ReferenceMeasureFrame(BeamRun* run, const uint32_t* frame) {
  const uint8_t* table = run->gcOn ? run->gcTable : nullptr;
  const int t = CentreThreshold(run->max, run->min);
  int mx = 0, mn = 255;
  int64_t w_sum = 0, wx_sum = 0, wy_sum = 0;
  for (int y = 0; y < kBeamHeight; ++y) {
    for (int x = 0; x < kBeamWidth; ++x) {
      int yv = PixelLuminance(frame[y * kBeamWidth + x], table);
      if (yv > mx) mx = yv;
      if (yv < mn) mn = yv;
      if (run->centreValid && yv > t) {
        int64_t w = yv - t;
        w_sum += w;
        wx_sum += w * x;
        wy_sum += w * y;
      }
    }
  }
  run->max = mx;
  run->min = mn;
  run->w = w_sum;
  run->wx = wx_sum;
  run->wy = wy_sum;
  if (run->centreValid && w_sum != 0) {
    run->cx = int(wx_sum / w_sum);
    run->cy = int(wy_sum / w_sum);
  } else {
    run->cx = 320;
    run->cy = 240;
    run->centreValid = 1;
  }
}

void ReferenceMeasureBands(BeamRun* run, const uint32_t* frame) {
  const uint8_t* table = run->gcOn ? run->gcTable : nullptr;
  run->half = (run->max + run->min) / 2;
  const uint32_t level = uint32_t(run->half) * 3840u;

  int y0 = run->cy - 7;
  if (run->cy - 7 < 0) y0 = 0;
  if (run->cy + 7 >= 480) y0 = 465;
  for (int x = 0; x < 640; ++x) run->profileX[x] = 0;
  for (int y = y0; y < y0 + 15; ++y)
    for (int x = 0; x < 640; ++x) run->profileX[x] += PixelWeightedSum(frame[y * 640 + x], table);
  run->left = 0;
  run->right = 639;
  for (int x = 0; x < 640; ++x)
    if (run->profileX[x] >= level) {
      run->left = x;
      break;
    }
  for (int x = 639; x >= 0; --x)
    if (run->profileX[x] >= level) {
      run->right = x;
      break;
    }
  run->dx = run->right - run->left;
  if (run->dx <= 0) run->dx = 320;

  int x0 = run->cx - 7;
  if (run->cx - 7 < 0) x0 = 0;
  if (run->cx + 7 >= 640) x0 = 625;
  for (int y = 0; y < 480; ++y) run->profileY[y] = 0;
  for (int x = x0; x < x0 + 15; ++x)
    for (int y = 0; y < 480; ++y) run->profileY[y] += PixelWeightedSum(frame[y * 640 + x], table);
  run->top = 0;
  run->bottom = 479;
  for (int y = 0; y < 480; ++y)
    if (run->profileY[y] >= level) {
      run->top = y;
      break;
    }
  for (int y = 479; y >= 0; --y)
    if (run->profileY[y] >= level) {
      run->bottom = y;
      break;
    }
  run->dy = run->bottom - run->top;
  if (run->dy <= 0) run->dy = 240;
}

static void Put(uint32_t* image, int width, int height, int x, int y, uint32_t colour) {
  if (x >= 0 && x < width && y >= 0 && y < height) image[y * width + x] = colour;
}

void ReferenceDrawPlotX(const BeamRun& run, uint32_t* image1) {
  for (int x = 0; x < 640; ++x) Put(image1, 640, 300, x, 299 - run.half, kColourPurple);
  for (int x = 0; x < 640; ++x)
    Put(image1, 640, 300, x, ModelPosition(ModelGauss(x - run.cx, run.dx), run.max, run.min),
        kColourPurple);
  for (int y = 0; y < 300; ++y) {
    Put(image1, 640, 300, run.left, y, kColourOlive);
    Put(image1, 640, 300, run.right, y, kColourOlive);
  }
  for (int x = 0; x < 640; ++x) {
    uint32_t v = run.profileX[x] / 3840u;
    if (v <= 299) Put(image1, 640, 300, x, 299 - int(v), kColourWhite);
  }
}

void ReferenceDrawPlotY(const BeamRun& run, uint32_t* image2) {
  for (int y = 0; y < 480; ++y) Put(image2, 300, 480, 299 - run.half, y, kColourPurple);
  for (int y = 0; y < 480; ++y)
    Put(image2, 300, 480, ModelPosition(ModelGauss(y - run.cy, run.dy), run.max, run.min), y,
        kColourPurple);
  for (int x = 0; x < 300; ++x) {
    Put(image2, 300, 480, x, run.top, kColourOlive);
    Put(image2, 300, 480, x, run.bottom, kColourOlive);
  }
  for (int y = 0; y < 480; ++y) {
    uint32_t v = run.profileY[y] / 3840u;
    if (v <= 299) Put(image2, 300, 480, 299 - int(v), y, kColourWhite);
  }
}
