// The picture of one ISO analysis, for a user to see at a glance why it read
// what it read: the frame in stretched grey with the D4-sigma ellipse, the
// integration area, the background region and the centroid drawn over it,
// the profiles along both principal axes with a Gaussian fitted to each, and
// the readings as text in the bitmap font. No platform code here; the PNG
// writer lives with beam-analyze (app/analyze/iso_plot_png.h).
#pragma once

#include "app/pure/iso_analysis.h"

#include <cstdint>
#include <vector>

// A Gaussian profile a exp(-2 (t - t0)^2 / w^2): w is the 1/e^2 half-width,
// so 2 w is the 1/e^2 diameter.
struct GaussFit {
  double t0 = 0, a = 0, w = 0;
};

// Least-squares fit of a, t0 and w to n samples (t ascending, v the levels
// above the background), started from the moments of the levels above 1/e^2
// of the peak, else from the peak's half-maximum width. False, with *out all zeros, when there is no trustworthy fit:
// fewer than three samples, no level above zero, values that are not finite,
// or a fit whose peak lies outside the samples or whose width is wider than
// they reach (a flat profile) or narrower than their spacing. Never NaN.
bool FitGaussianProfile(const double* t, const double* v, int n, GaussFit* out);

// The picture's fixed size, whatever the frame's.
constexpr int kIsoPlotWidth = 1000;
constexpr int kIsoPlotHeight = 748;
// Where the frame goes: scaled to fit this panel (aspect kept), centred in it.
constexpr int kIsoPlotPanelX = 8, kIsoPlotPanelY = 30;
constexpr int kIsoPlotPanelWidth = 640, kIsoPlotPanelHeight = 480;

// The colours (0x00RRGGBB) of the overlays, the legend and the profiles.
constexpr uint32_t kIsoPlotBackdrop = 0x181C20;     // around the panels
constexpr uint32_t kIsoPlotPanelBackdrop = 0x0C2030;  // the panel where the frame does not reach
constexpr uint32_t kIsoPlotText = 0xE8E8E8;
constexpr uint32_t kIsoPlotEllipse = 0xFFE000;      // D4-sigma ellipse and its major axis
constexpr uint32_t kIsoPlotMinorAxis = 0x00E0FF;
constexpr uint32_t kIsoPlotArea = 0x30FF40;         // integration ellipse or rectangle
constexpr uint32_t kIsoPlotBackground = 0xFF40FF;   // background ring's outer edge or the corners
constexpr uint32_t kIsoPlotCentre = 0xFF3030;
constexpr uint32_t kIsoPlotSamples = 0xFFFFFF;      // profile levels minus background
constexpr uint32_t kIsoPlotFit = 0xFF9020;          // Gaussian fit and its 1/e^2 half-widths
constexpr uint32_t kIsoPlotPlotBackdrop = 0x000000;
constexpr uint32_t kIsoPlotAxes = 0x707070;

struct IsoPlot {
  int width = 0, height = 0;       // 0 x 0 when there was no memory for the picture
  std::vector<uint32_t> pixels;    // 0x00RRGGBB, rows top-down, `width` words each
};

// Renders the picture of frame `frame` and its analysis `r` into `pixels`
// (kIsoPlotWidth x kIsoPlotHeight words, rows top-down). `title` (the file's
// name, ASCII; may be null) heads it. Overlays and profiles only when
// IsoHasShape(r.status); the frame and the text always. Allocates nothing.
void RenderIsoPlotInto(const IsoFrame& frame, const IsoResult& r, const char* title, uint32_t* pixels);
// The same into a picture of its own.
IsoPlot RenderIsoPlot(const IsoFrame& frame, const IsoResult& r, const char* title);
