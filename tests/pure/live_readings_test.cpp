// The readings window's pure parts: frame rates over the last second, the
// text lines (saturation warning, statuses, micrometres), and the ellipse map
// (fitted into its area, turned the way the screen shows the angle).
#include "app/pure/live_readings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const double kPi = 3.14159265358979323846;

IsoResult Beam() {
  IsoResult r;
  r.status = IsoStatus::kOk;
  r.xc = 321.456;
  r.yc = 240.004;
  r.major = 96.126;
  r.minor = 68.25;
  r.angle = -1.234;
  r.ellipticity = 0.71001;
  return r;
}

std::string Lines(const ReadingsText& t) {
  std::string all;
  for (int i = 0; i < t.count; ++i) all += std::string(t.alert[i] ? "!" : " ") + t.lines[i] + "\n";
  return all;
}

}  // namespace

TEST(FrameRates, ThirtyFramesASecond) {
  RateWindow w;
  EXPECT_LT(AnalysedFps(w, 0), 0);
  EXPECT_LT(CameraFps(w, 0), 0);
  // 30 frames a second for three seconds, every frame analysed.
  for (int i = 0; i < 90; ++i) RateWindowAdd(&w, 1000 + i * 1000.0 / 30, i / 30.0, uint32_t(i + 1));
  const double now = 1000 + 89 * 1000.0 / 30;
  EXPECT_NEAR(30.0, AnalysedFps(w, now), 1e-9);
  EXPECT_NEAR(30.0, CameraFps(w, now), 1e-9);
  // Two seconds later nothing is left of the last second.
  EXPECT_LT(AnalysedFps(w, now + 2000), 0);
}

TEST(FrameRates, SkippedFramesCountForTheCameraOnly) {
  RateWindow w;
  // The camera sends 30 a second; the loop takes every third frame.
  for (int i = 0; i < 60; i += 3) RateWindowAdd(&w, i * 1000.0 / 30 + 2, i / 30.0, uint32_t(i + 1));
  const double now = 57 * 1000.0 / 30 + 2;
  EXPECT_NEAR(10.0, AnalysedFps(w, now), 1e-9);
  EXPECT_NEAR(30.0, CameraFps(w, now), 1e-9);
}

TEST(FrameRates, SampleTimesThatDoNotAdvanceGiveNoCameraRate) {
  RateWindow w;
  for (int i = 0; i < 20; ++i) RateWindowAdd(&w, i * 40.0, 0.0, uint32_t(i + 1));
  EXPECT_NEAR(25.0, AnalysedFps(w, 19 * 40.0), 1e-9);
  EXPECT_LT(CameraFps(w, 19 * 40.0), 0);
}

TEST(FrameRates, MoreFramesThanTheWindowHoldsStillGiveTheRate) {
  RateWindow w;
  for (int i = 0; i < 1000; ++i) RateWindowAdd(&w, i * 2.0, i * 0.002, uint32_t(i));
  EXPECT_NEAR(500.0, AnalysedFps(w, 999 * 2.0), 1e-6);
  EXPECT_NEAR(500.0, CameraFps(w, 999 * 2.0), 1e-6);
}

TEST(ReadingsText, LinesOfABeam) {
  EXPECT_EQ(" fps  30.0   camera  29.9\n"
            " sat  0.000 %\n"
            " xc  321.46   yc  240.00\n"
            " D4s   96.13 x   68.25 px\n"
            " angle   -1.23   ell 0.7100\n",
            Lines(FormatReadings(30.0, 29.94, Beam(), 0)));
  EXPECT_EQ(" fps    --   camera    --\n"
            " sat  0.000 %\n"
            " xc  321.46   yc  240.00\n"
            " D4s   96.13 x   68.25 px\n"
            "       499.9 x   354.9 um\n"
            " angle   -1.23   ell 0.7100\n",
            Lines(FormatReadings(-1, -1, Beam(), 5.2)));
}

TEST(ReadingsText, SaturationAndStatuses) {
  IsoResult r = Beam();
  r.saturatedPercent = 0.0004;  // one pixel of a large frame still warns
  std::string shown = Lines(FormatReadings(30, 30, r, 0));
  EXPECT_NE(std::string::npos, shown.find("!SATURATED  0.000 %\n")) << shown;
  r.saturatedPercent = 12.3456;
  shown = Lines(FormatReadings(30, 30, r, 0));
  EXPECT_NE(std::string::npos, shown.find("!SATURATED  12.346 %\n")) << shown;

  struct {
    IsoStatus status;
    const char* last;
  } cases[] = {{IsoStatus::kNoBeam, " ISO: no beam\n"},
               {IsoStatus::kNoWidth, " ISO: no width\n"},
               {IsoStatus::kNegativeMoments, " ISO: negative moments\n"},
               {IsoStatus::kNotConverged, " (not converged)\n"}};
  for (const auto& c : cases) {
    IsoResult s = Beam();
    s.status = c.status;
    shown = Lines(FormatReadings(30, 30, s, 5.2));
    EXPECT_EQ(c.last, shown.substr(shown.rfind('\n', shown.size() - 2) + 1)) << shown;
  }
  // Every line fits the window without wrapping.
  r.xc = r.yc = -99999.999;
  r.major = r.minor = 99999.999;
  r.angle = -89.99;
  const ReadingsText t = FormatReadings(9999.9, 9999.9, r, 1e6);
  for (int i = 0; i < t.count; ++i) EXPECT_LE(std::string(t.lines[i]).size(), 39u) << t.lines[i];
}

TEST(EllipseMap, FillsTheAreaAndTurnsAsTheScreenShows) {
  const int left = 0, top = 104, width = 320, height = 136;
  struct {
    double major, minor, angle;
    MapPoint majorEnd;   // the end of the major axis toward +x (or up)
    double scale;
  } cases[] = {
      // Lying along x: the width limits it, 312 / 200.
      {200, 50, 0, {316, 172}, 312.0 / 200},
      // Standing upright: the height limits it, 128 / 200; its end is the upper one.
      {200, 100, 90, {160, 108}, 128.0 / 200},
      // 45 degrees counter-clockwise as seen: the right end is higher up.
      {100, 100, 45, {205, 127}, 128.0 / 100},
  };
  for (const auto& c : cases) {
    const EllipseMap m = FitEllipseMap(c.major, c.minor, c.angle, left, top, width, height);
    ASSERT_TRUE(m.drawn);
    EXPECT_NEAR(c.scale, m.scale, 1e-9) << c.angle;
    EXPECT_EQ(160, m.centre.x);
    EXPECT_EQ(172, m.centre.y);
    const MapPoint& end = m.major[1];
    EXPECT_EQ(c.majorEnd.x, end.x) << c.angle;
    EXPECT_EQ(c.majorEnd.y, end.y) << c.angle;
    // Every corner within the area less its margin.
    for (const MapPoint& p : m.outline) {
      EXPECT_GE(p.x, left + kEllipseMapMargin - 1);
      EXPECT_LE(p.x, left + width - kEllipseMapMargin);
      EXPECT_GE(p.y, top + kEllipseMapMargin - 1);
      EXPECT_LE(p.y, top + height - kEllipseMapMargin);
    }
  }
  // A 30 degree beam: the major axis rises to the right by tan 30, the minor
  // axis stands across it, at the ellipticity's length.
  const EllipseMap m = FitEllipseMap(120, 60, 30, left, top, width, height);
  const double mx = m.major[1].x - m.major[0].x, my = m.major[1].y - m.major[0].y;
  EXPECT_NEAR(-std::tan(30 * kPi / 180), my / mx, 0.03);
  const double nx = m.minor[1].x - m.minor[0].x, ny = m.minor[1].y - m.minor[0].y;
  EXPECT_NEAR(0, (mx * nx + my * ny) / std::hypot(mx, my) / std::hypot(nx, ny), 0.03);
  EXPECT_NEAR(0.5, std::hypot(nx, ny) / std::hypot(mx, my), 0.02);
}

TEST(EllipseMap, NothingToDrawWithoutAShapeOrRoom) {
  EXPECT_FALSE(FitEllipseMap(0, 0, 0, 0, 0, 320, 136).drawn);
  EXPECT_FALSE(FitEllipseMap(NAN, 10, 0, 0, 0, 320, 136).drawn);
  EXPECT_FALSE(FitEllipseMap(10, 5, 0, 0, 0, 8, 136).drawn);
  // A line of a beam (minor 0) is still drawn, as its major axis.
  EXPECT_TRUE(FitEllipseMap(10, 0, 20, 0, 0, 320, 136).drawn);
}
