// The picture of an ISO analysis: the Gaussian fit of a profile against
// sampled Gaussians and against data it must refuse, and the renderer's
// overlays where a known result puts them, on frames of every shape.
#include "app/pure/iso_plot.h"
#include "tests/support/iso_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;


struct FitCase {
  const char* name;
  double a, t0, w;        // the Gaussian a exp(-2 (t - t0)^2 / w^2)
  double from, to, step;  // where it is sampled
  double offset, noise;   // added to every sample: a constant and Gaussian noise (sigma)
  double tolerance;       // relative, on a and w; on t0 as a share of w
};

TEST(FitGaussianProfile, RecoversSampledGaussians) {
  const FitCase cases[] = {
      {"exact", 200, 3.7, 25, -80, 80, 1, 0, 0, 1e-6},
      {"exact, nine samples over two widths", 50, -1.2, 10, -21, 19, 5, 0, 0, 1e-6},
      {"exact, narrow on a wide line", 80, 40, 4, -200, 200, 0.5, 0, 0, 1e-6},
      // Noise of 1 % of the peak on 161 samples: the fit's scatter is well under it.
      {"noise 1 %", 200, 3.7, 25, -80, 80, 1, 0, 2, 0.01},
      // A background 1 % off over three widths each side widens the fit a little.
      {"offset 1 %", 200, 3.7, 25, -75, 75, 1, 2, 0, 0.03},
      {"offset -1 % and noise", 200, 3.7, 25, -75, 75, 1, -2, 2, 0.03},
  };
  for (const FitCase& c : cases) {
    std::vector<double> t, v;
    Noise noise;
    for (double x = c.from; x <= c.to + 1e-9; x += c.step) {
      const double d = x - c.t0;
      t.push_back(x);
      v.push_back(c.a * std::exp(-2 * d * d / (c.w * c.w)) + c.offset + c.noise * noise.Normal());
    }
    GaussFit fit;
    ASSERT_TRUE(FitGaussianProfile(t.data(), v.data(), int(t.size()), &fit)) << c.name;
    EXPECT_NEAR(fit.a, c.a, c.tolerance * c.a) << c.name;
    EXPECT_NEAR(fit.t0, c.t0, c.tolerance * c.w) << c.name;
    EXPECT_NEAR(fit.w, c.w, c.tolerance * c.w) << c.name;
  }
}

TEST(FitGaussianProfile, RefusesWhatIsNoGaussianWithoutNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> t, v;
  };
  const Case cases[] = {
      {"flat", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {5, 5, 5, 5, 5, 5, 5, 5, 5}},
      {"all zero", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"below zero", {0, 1, 2, 3, 4}, {-3, -2, -1, -2, -3}},
      {"two points", {0, 1}, {1, 2}},
      {"one spike", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 9, 0, 0, 0, 0}},
      {"a ramp", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"not a number", {0, 1, 2, 3, 4}, {0, 1, nan, 1, 0}},
      {"one place", {2, 2, 2, 2}, {1, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    GaussFit fit;
    fit.a = fit.t0 = fit.w = 7;
    EXPECT_FALSE(FitGaussianProfile(c.t.data(), c.v.data(), int(c.t.size()), &fit)) << c.name;
    EXPECT_EQ(fit.a, 0) << c.name;
    EXPECT_EQ(fit.t0, 0) << c.name;
    EXPECT_EQ(fit.w, 0) << c.name;
  }
}

TEST(FitGaussianProfile, NonGaussianBeamsGiveAFiniteFitOrNone) {
  // A top hat of half-width 20 and the two lobes x^2 exp(-2 x^2 / 30^2),
  // over three of their D4-sigma diameters: their D4-sigma half-widths (2
  // sigma) are 40 / sqrt 3 and sqrt 3 * 30.
  std::vector<double> t;
  for (int i = -150; i <= 150; ++i) t.push_back(i);
  std::vector<double> top_hat, two_lobes;
  for (double x : t) {
    top_hat.push_back(std::fabs(x) <= 20 ? 100 : 0);
    two_lobes.push_back(100 * (x / 15) * (x / 15) * std::exp(-2 * x * x / (30.0 * 30.0)));
  }
  const struct {
    const std::vector<double>* v;
    double d4s_half;
  } cases[] = {{&top_hat, 40 / std::sqrt(3.0)}, {&two_lobes, std::sqrt(3.0) * 30}};
  for (const auto& c : cases) {
    GaussFit fit;
    const bool fitted = FitGaussianProfile(t.data(), c.v->data(), int(t.size()), &fit);
    EXPECT_TRUE(std::isfinite(fit.a) && std::isfinite(fit.t0) && std::isfinite(fit.w));
    // Both are symmetric about 0; a Gaussian over all of either is about as wide.
    if (fitted) {
      EXPECT_NEAR(fit.t0, 0, 1);
      EXPECT_GT(fit.w, 0.5 * c.d4s_half);
      EXPECT_LT(fit.w, 1.5 * c.d4s_half);
    }
  }
}

// ---- the picture --------------------------------------------------------------

// An elliptical Gaussian of D4-sigma diameters d1 x d2 whose major axis lies
// `angle` degrees counter-clockwise from +x as seen (rows run down), on 10.
std::vector<uint32_t> BeamFrame(int width, int height, double xc, double yc, double d1, double d2, double angle) {
  std::vector<uint32_t> f(size_t(width) * size_t(height));
  const double c = std::cos(angle * kPi / 180), s = std::sin(angle * kPi / 180);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x - xc, dy = y - yc, u = dx * c - dy * s, v = dx * s + dy * c;
      const double level = 10 + 200 * std::exp(-8 * (u * u / (d1 * d1) + v * v / (d2 * d2)));
      f[size_t(y) * size_t(width) + size_t(x)] = Grey(int(std::lround(level)));
    }
  return f;
}

IsoResult Shape(IsoMethod method, double xc, double yc, double major, double minor, double angle) {
  IsoResult r;
  r.status = IsoStatus::kOk;
  r.method = method;
  r.xc = r.areaX = xc;
  r.yc = r.areaY = yc;
  r.major = major;
  r.minor = minor;
  r.angle = r.areaAngle = angle;
  r.ellipticity = minor / major;
  r.areaHalfAlong = major;
  r.areaHalfAcross = minor;
  r.ringWidth = 40;
  r.background = 10 * 255;
  r.noise = 0;
  r.passes = 3;
  return r;
}

// A 640 x 480 frame fills the panel one to one: frame point (x, y) lies in
// the picture's pixel (panel x + x + 0.5, panel y + y + 0.5), rounded down.
struct Probe {
  const IsoPlot& plot;
  uint32_t At(int x, int y) const { return plot.pixels[size_t(y) * size_t(plot.width) + size_t(x)]; }
  // Whether `colour` is at the frame point or a picture pixel beside it.
  bool Near(double fx, double fy, uint32_t colour) const {
    const int px = int(std::floor(kIsoPlotPanelX + fx + 0.5)), py = int(std::floor(kIsoPlotPanelY + fy + 0.5));
    for (int y = py - 1; y <= py + 1; ++y)
      for (int x = px - 1; x <= px + 1; ++x)
        if (At(x, y) == colour) return true;
    return false;
  }
  bool InPanel(uint32_t colour) const {
    for (int y = kIsoPlotPanelY; y < kIsoPlotPanelY + kIsoPlotPanelHeight; ++y)
      for (int x = kIsoPlotPanelX; x < kIsoPlotPanelX + kIsoPlotPanelWidth; ++x)
        if (At(x, y) == colour) return true;
    return false;
  }
};

TEST(RenderIsoPlot, DrawsTheRobustOverlaysWhereTheResultPutsThem) {
  // Tilted 30 degrees counter-clockwise: its major axis runs up and to the right.
  const std::vector<uint32_t> pixels = BeamFrame(640, 480, 320, 240, 200, 100, 30);
  const IsoFrame frame{pixels.data(), 640, 480, 640, nullptr};
  const IsoResult r = Shape(IsoMethod::kRobust, 320, 240, 200, 100, 30);
  const IsoPlot plot = RenderIsoPlot(frame, r, "beam.png");
  ASSERT_EQ(plot.width, kIsoPlotWidth);
  ASSERT_EQ(plot.height, kIsoPlotHeight);
  const Probe p{plot};
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  // The D4-sigma ellipse (semi-axes 100 and 50) at its major axis's ends and
  // off the axes; nothing of it where a clockwise tilt would put them.
  EXPECT_TRUE(p.Near(320 + 100 * c, 240 - 100 * s, kIsoPlotEllipse));
  EXPECT_TRUE(p.Near(320 - 100 * c, 240 + 100 * s, kIsoPlotEllipse));
  const double q = kPi / 3, ex = 100 * std::cos(q), ey = 50 * std::sin(q);
  EXPECT_TRUE(p.Near(320 + ex * c - ey * s, 240 - ex * s - ey * c, kIsoPlotEllipse));
  EXPECT_FALSE(p.Near(320 + 100 * c, 240 + 100 * s, kIsoPlotEllipse));
  EXPECT_FALSE(p.Near(320 - 100 * c, 240 - 100 * s, kIsoPlotEllipse));
  // The minor axis's end, the integration ellipse (semi-axes 200 x 100) and
  // the ring's outer edge 40 beyond it, along both axes; the centre cross.
  EXPECT_TRUE(p.Near(320 - 50 * s, 240 - 50 * c, kIsoPlotMinorAxis));
  EXPECT_TRUE(p.Near(320 + 200 * c, 240 - 200 * s, kIsoPlotArea));
  EXPECT_TRUE(p.Near(320 - 100 * s, 240 - 100 * c, kIsoPlotArea));
  EXPECT_TRUE(p.Near(320 + 240 * c, 240 - 240 * s, kIsoPlotBackground));
  EXPECT_TRUE(p.Near(320 + 140 * s, 240 + 140 * c, kIsoPlotBackground));
  EXPECT_EQ(p.At(kIsoPlotPanelX + 320, kIsoPlotPanelY + 240), kIsoPlotCentre);
  // Far from all of them the frame is plain grey: the background darker than the beam.
  const uint32_t corner = p.At(kIsoPlotPanelX + 20, kIsoPlotPanelY + 460);
  const uint32_t centre = p.At(kIsoPlotPanelX + 330, kIsoPlotPanelY + 250);
  EXPECT_EQ(corner, Grey(corner & 0xFF));
  EXPECT_EQ(centre, Grey(centre & 0xFF));
  EXPECT_LT(corner & 0xFF, 40u);
  EXPECT_GT(centre & 0xFF, 200u);
}

TEST(RenderIsoPlot, DrawsTheStrictRectangleAndCorners) {
  const std::vector<uint32_t> pixels = BeamFrame(640, 480, 300, 200, 60, 30, -45);
  const IsoFrame frame{pixels.data(), 640, 480, 640, nullptr};
  const IsoResult r = Shape(IsoMethod::kStrict, 300, 200, 60, 30, -45);
  const IsoPlot plot = RenderIsoPlot(frame, r, "strict.png");
  const Probe p{plot};
  // Corner rectangles of 22 x 16 pixels (3.5 % of 640 and of 480).
  EXPECT_EQ(p.At(kIsoPlotPanelX, kIsoPlotPanelY), kIsoPlotBackground);
  EXPECT_EQ(p.At(kIsoPlotPanelX + 21, kIsoPlotPanelY + 15), kIsoPlotBackground);
  EXPECT_NE(p.At(kIsoPlotPanelX + 23, kIsoPlotPanelY + 17), kIsoPlotBackground);
  EXPECT_EQ(p.At(kIsoPlotPanelX + 639, kIsoPlotPanelY + 479), kIsoPlotBackground);
  EXPECT_EQ(p.At(kIsoPlotPanelX + 618, kIsoPlotPanelY + 464), kIsoPlotBackground);
  // The rectangle's corner along +major +minor, turned clockwise by 45 degrees:
  // major (60 along) points down and right, minor (30) up and right.
  const double h = std::sqrt(0.5);
  EXPECT_TRUE(p.Near(300 + 60 * h + 30 * h, 200 + 60 * h - 30 * h, kIsoPlotArea));
  EXPECT_TRUE(p.Near(300 + 30 * h, 200 + 30 * h, kIsoPlotEllipse));
  EXPECT_FALSE(p.Near(300 + 30 * h, 200 - 30 * h, kIsoPlotEllipse));
}

TEST(RenderIsoPlot, AnyFrameGivesTheFixedPicture) {
  const std::vector<uint32_t> one = {Grey(200)};
  const std::vector<uint32_t> wide = BeamFrame(4000, 3, 2000, 1, 40, 2, 0);
  const std::vector<uint32_t> tall = BeamFrame(2, 3000, 0.5, 1500, 40, 1, 90);
  struct Case {
    const char* name;
    IsoFrame frame;
    IsoResult result;
    bool shape;
  };
  IsoResult none;
  none.status = IsoStatus::kNoBeam;
  IsoResult empty;
  IsoResult far = Shape(IsoMethod::kRobust, 1e9, -1e9, 1e7, 1e6, 10);
  IsoResult nan = Shape(IsoMethod::kStrict, 1, 1, std::nan(""), 1, std::nan(""));
  const Case cases[] = {
      {"1 x 1 with a shape", {one.data(), 1, 1, 1, nullptr}, Shape(IsoMethod::kRobust, 0, 0, 1, 0.5, 0), true},
      {"1 x 1 strict", {one.data(), 1, 1, 1, nullptr}, Shape(IsoMethod::kStrict, 0, 0, 1, 0.5, 0), true},
      {"1 x 1 without", {one.data(), 1, 1, 1, nullptr}, none, false},
      {"4000 x 3", {wide.data(), 4000, 3, 4000, nullptr}, Shape(IsoMethod::kRobust, 2000, 1, 40, 2, 0), true},
      {"4000 x 3 strict", {wide.data(), 4000, 3, 4000, nullptr}, Shape(IsoMethod::kStrict, 2000, 1, 40, 2, 0), true},
      {"4000 x 3 without", {wide.data(), 4000, 3, 4000, nullptr}, none, false},
      {"2 x 3000", {tall.data(), 2, 3000, 2, nullptr}, Shape(IsoMethod::kRobust, 0.5, 1500, 40, 1, 90), true},
      {"no pixels", {nullptr, 0, 0, 0, nullptr}, empty, false},
      {"far away", {wide.data(), 4000, 3, 4000, nullptr}, far, true},
      {"not a number", {wide.data(), 4000, 3, 4000, nullptr}, nan, true},
  };
  for (const Case& c : cases) {
    const IsoPlot plot = RenderIsoPlot(c.frame, c.result, c.name);
    ASSERT_EQ(plot.width, kIsoPlotWidth) << c.name;
    ASSERT_EQ(plot.height, kIsoPlotHeight) << c.name;
    ASSERT_EQ(plot.pixels.size(), size_t(kIsoPlotWidth) * size_t(kIsoPlotHeight)) << c.name;
    const Probe p{plot};
    if (!c.shape) {
      for (uint32_t overlay : {kIsoPlotEllipse, kIsoPlotMinorAxis, kIsoPlotArea, kIsoPlotBackground, kIsoPlotCentre})
        EXPECT_FALSE(p.InPanel(overlay)) << c.name;
    } else if (std::isfinite(c.result.major) && c.result.xc < 1e6) {
      EXPECT_TRUE(p.InPanel(kIsoPlotCentre)) << c.name;
    }
  }
}

}  // namespace
