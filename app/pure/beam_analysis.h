// Beam measurement and profile plots: pixel buffers and numbers in, numbers
// and pixels out. No platform code here; the measurement loop hands in the
// frame and the images' pixel memory.
//
// Pixel words are 0x00RRGGBB (memory order blue, green, red, unused), rows
// top-down, rows packed without gaps.
#pragma once

#include <cstdint>

enum : int {
  kBeamWidth = 640,      // frame and image 0; also the width of the x plot
  kBeamHeight = 480,     // frame and image 0; also the height of the y plot
  kPlotDepth = 300,      // height of the x plot, width of the y plot
  kPlotBase = 299,       // luminance v plots at 299 - v
  kBandLines = 15,       // lines summed into a band profile
  kBandHalf = 7,
  kBandScale = 3840,     // 15 lines x 256: band sum to luminance
};
constexpr uint32_t kFrameBytes = uint32_t(kBeamWidth) * kBeamHeight * 4;

constexpr uint32_t kColourWhite = 0x00FFFFFF;
constexpr uint32_t kColourPurple = 0x007F007F;
constexpr uint32_t kColourOlive = 0x007F7F00;
constexpr uint32_t kColourTeal = 0x00007F7F;
constexpr uint32_t kColourReadings = 0x0040FF80;

constexpr double kDefaultExponent = 2.2;
constexpr double kMinExponent = 0.05;
constexpr double kMaxExponent = 20.0;

// Gamma-correction table: 0 -> 0, 255 -> 255, i -> trunc(255 * (i/255)^gc).
void BuildGcTable(double gc, uint8_t table[256]);

// Weighted sum L = 77 R + 149 G + 29 B (0..65025) of a pixel word, each
// channel first looked up in `table` when it is not null; luminance Y = L >> 8.
inline uint32_t PixelWeightedSum(uint32_t pixel, const uint8_t* table) {
  uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  if (table) {
    r = table[r];
    g = table[g];
    b = table[b];
  }
  return 77 * r + 149 * g + 29 * b;
}
inline int PixelLuminance(uint32_t pixel, const uint8_t* table) {
  return int(PixelWeightedSum(pixel, table) >> 8);
}

// Threshold for the centre: trunc(min + 0.8 (max - min)) from the previous frame.
int CentreThreshold(int max, int min);

// First line of the 15-line band around `centre` in a dimension of `length`.
int BandStart(int centre, int length);

// exp(x) in plain double arithmetic, the same on every build (within about
// one unit in the last place of the true value).
double BeamExp(double x);

// Gaussian model of a profile: g(t) = exp(-4 ln2 t^2 / w^2), and the plot
// position of min + (max - min) g, that is -trunc(m - 299).
double ModelGauss(int t, int w);
int ModelPosition(double g, int max, int min);
// Positions of the model at 0 .. count - 1 (count <= 640) for the centre and
// width w; -1 where nothing is drawn.
void ModelPositions(int centre, int w, int max, int min, int count, int* pos);

// The correction table folded into the weights, for the fast path: with the
// correction on, a pixel word p has L = greenBlue[p & 0xFFFF] + red[(p >> 16) & 0xFF].
struct WeightedCorrection {
  uint16_t greenBlue[65536];   // 149 gcTable[G] + 29 gcTable[B], at G << 8 | B
  uint16_t red[256];           // 77 gcTable[R]
};

// Everything one run of the measurement loop keeps.
struct BeamRun {
  double gc;                 // gamma-correction exponent
  int gcOn;                  // correction switched on
  uint8_t gcTable[256];
  WeightedCorrection gcWeighted;
  int max;                   // luminance extremes of the last analysed frame
  int min;
  int centreValid;
  int cx, cy;                // beam centre
  int dx, dy;                // widths of the last analysed frame
  int half;                  // level: (max + min) / 2
  int left, right, top, bottom;   // band edges
  int64_t w, wx, wy;         // weighted sums of the last scan
  uint32_t profileX[kBeamWidth];
  uint32_t profileY[kBeamHeight];
};

// Start values of a run: exponent 2.2, switch off, everything else 0.
void BeamRunReset(BeamRun* run);
// New exponent: rebuilds the table. Out of [0.05, 20] (or not a number)
// falls back to 2.2. Returns the exponent in use.
double BeamSetExponent(BeamRun* run, double gc);

// The instruction set the fast versions use: 0 plain C++, 1 SSE2, 2 AVX2
// (when the processor and system offer it). Results are the same with each.
int BeamSimdLevel();
// Caps the level (for tests and measurements); returns the level now in use.
int BeamLimitSimdLevel(int highest);

// Threshold, scan of all pixels (extremes and 64-bit weighted sums) and the
// centre. `frame` is 640 x 480 pixel words.
void MeasureFrame(BeamRun* run, const uint32_t* frame);
// The same, reading the frame from `source` and copying it into `image0` in
// the same pass (so the frame is read from memory once).
void CopyAndMeasureFrame(BeamRun* run, const uint32_t* source, uint32_t* image0);
// Level, both band profiles and their edges and widths (with the 320 / 240
// fallbacks). Uses the centre of MeasureFrame.
void MeasureBands(BeamRun* run, const uint32_t* frame);

// Plots, drawn over what the images hold (the loop clears them first).
// image1 is 640 x 300, image2 300 x 480, image0 640 x 480.
void DrawPlotX(const BeamRun& run, uint32_t* image1);
void DrawPlotY(const BeamRun& run, uint32_t* image2);
void DrawCentreCross(uint32_t* image0, int cx, int cy);

// Straightforward one-pixel-at-a-time versions of the same maths, kept to
// check the fast ones and to measure them against.
void ReferenceMeasureFrame(BeamRun* run, const uint32_t* frame);
void ReferenceMeasureBands(BeamRun* run, const uint32_t* frame);
void ReferenceDrawPlotX(const BeamRun& run, uint32_t* image1);
void ReferenceDrawPlotY(const BeamRun& run, uint32_t* image2);
