// Beam measurement and plots: hand-worked cases, the loop's edge cases, and
// the fast versions against the plain ones on a set of synthetic frames.
#include "app/pure/beam_analysis.h"
#include "tests/bench/beam_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

std::vector<uint32_t> Filled(uint32_t word) { return std::vector<uint32_t>(640 * 480, word); }

std::unique_ptr<BeamRun> NewRun() {
  std::unique_ptr<BeamRun> run(new BeamRun);
  BeamRunReset(run.get());
  return run;
}

void Analyse(BeamRun* run, const std::vector<uint32_t>& frame) {
  MeasureFrame(run, frame.data());
  MeasureBands(run, frame.data());
}

}  // namespace

TEST(GcTable, DefaultExponentEntries) {
  uint8_t t[256];
  BuildGcTable(2.2, t);
  struct {
    int index, value;
  } cases[] = {{0, 0}, {32, 2}, {64, 12}, {100, 32}, {128, 55}, {192, 136}, {254, 252}, {255, 255}, {21, 1}};
  for (auto c : cases) EXPECT_EQ(t[c.index], c.value) << "entry " << c.index;
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(t[i], 0) << "entry " << i;
  for (int i = 1; i < 256; ++i) EXPECT_GE(t[i], t[i - 1]) << "entry " << i;
}

TEST(GcTable, ExponentBoundsFallBackTo22) {
  struct {
    double in, used;
  } cases[] = {{0.05, 0.05},
               {20.0, 20.0},
               {1.0, 1.0},
               {0.04, 2.2},
               {20.5, 2.2},
               {-3.0, 2.2},
               {std::numeric_limits<double>::quiet_NaN(), 2.2},
               {std::numeric_limits<double>::infinity(), 2.2}};
  auto run = NewRun();
  for (auto c : cases) {
    EXPECT_EQ(BeamSetExponent(run.get(), c.in), c.used) << c.in;
    EXPECT_EQ(run->gc, c.used);
  }
  // Exponent 1 is the identity up to the truncation of exp(ln(i/255)) x 255.
  BeamSetExponent(run.get(), 1.0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_LE(run->gcTable[i], i) << "entry " << i;
    EXPECT_GE(run->gcTable[i], i - 1) << "entry " << i;
  }
  // The extremes still give a monotone byte table without overflow.
  BeamSetExponent(run.get(), 0.05);
  EXPECT_EQ(run->gcTable[1], int(std::exp(0.05 * std::log(1 / 255.0)) * 255.0));
  BeamSetExponent(run.get(), 20.0);
  EXPECT_EQ(run->gcTable[254], int(std::exp(20.0 * std::log(254 / 255.0)) * 255.0));
}

TEST(GcTable, WeightedTablesFollowTheTable) {
  auto run = NewRun();
  for (double gc : {2.2, 0.05, 20.0, 1.0}) {
    BeamSetExponent(run.get(), gc);
    const uint8_t* t = run->gcTable;
    for (int r = 0; r < 256; ++r) ASSERT_EQ(run->gcWeighted.red[r], 77 * t[r]) << gc << " " << r;
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b)
        ASSERT_EQ(run->gcWeighted.greenBlue[g << 8 | b], 149 * t[g] + 29 * t[b]) << gc << " " << g << "," << b;
  }
}

TEST(Luminance, WeightsAndUnusedByte) {
  struct {
    uint32_t pixel;
    uint32_t sum;
    int y;
  } cases[] = {{0x00000000, 0, 0},
               {0x00FFFFFF, 65025, 254},
               {0xFFFFFFFF, 65025, 254},
               {0x00FF0000, 77 * 255, 76},
               {0x0000FF00, 149 * 255, 148},
               {0x000000FF, 29 * 255, 28},
               {0xAB010203, 77 + 298 + 87, 1}};
  for (auto c : cases) {
    EXPECT_EQ(PixelWeightedSum(c.pixel, nullptr), c.sum) << std::hex << c.pixel;
    EXPECT_EQ(PixelLuminance(c.pixel, nullptr), c.y) << std::hex << c.pixel;
  }
}

TEST(Luminance, CorrectedLowValuesCountAsZero) {
  auto run = NewRun();
  run->gcOn = 1;
  for (int v = 1; v <= 20; ++v) {
    EXPECT_EQ(PixelWeightedSum(Grey(v), run->gcTable), 0u) << v;
    // The same through the loop: a frame of that grey reads 0.
    auto frame = Filled(Grey(v) | 0xFF000000u);
    auto r = NewRun();
    r->gcOn = 1;
    Analyse(r.get(), frame);
    EXPECT_EQ(r->max, 0) << v;
    EXPECT_EQ(r->profileX[17], 0u) << v;
  }
  EXPECT_GT(PixelWeightedSum(Grey(21), run->gcTable), 0u);
}

TEST(Threshold, TruncatesTowardZero) {
  EXPECT_EQ(CentreThreshold(0, 0), 0);
  EXPECT_EQ(CentreThreshold(254, 0), 203);   // 203.2
  EXPECT_EQ(CentreThreshold(254, 254), 254);
  EXPECT_EQ(CentreThreshold(10, 5), 9);       // 9.0
  EXPECT_EQ(CentreThreshold(11, 3), 9);       // 9.4
}

TEST(Bands, StartNearEdges) {
  struct {
    int centre, length, start;
  } cases[] = {{0, 480, 0},     {6, 480, 0},     {7, 480, 0},     {8, 480, 1},     {240, 480, 233},
               {472, 480, 465}, {473, 480, 465}, {479, 480, 465}, {3, 640, 0},     {632, 640, 625},
               {633, 640, 625}, {639, 640, 625}, {320, 640, 313}};
  for (auto c : cases) EXPECT_EQ(BandStart(c.centre, c.length), c.start) << c.centre << "/" << c.length;
}

TEST(Measure, FirstFrameCentresAtMiddle) {
  BeamFrameSpec s;
  s.x = 100, s.y = 400;
  auto frame = MakeBeamFrame(s);
  auto run = NewRun();
  EXPECT_EQ(run->dx, 0);
  EXPECT_EQ(run->dy, 0);
  MeasureFrame(run.get(), frame.data());
  EXPECT_EQ(run->cx, 320);
  EXPECT_EQ(run->cy, 240);
  EXPECT_EQ(run->centreValid, 1);
  EXPECT_EQ(run->w, 0);
  // The next frame finds the beam.
  MeasureFrame(run.get(), frame.data());
  EXPECT_EQ(run->cx, 100);
  EXPECT_EQ(run->cy, 400);
}

TEST(Measure, UniformAfterUniform) {
  auto frame = Filled(Grey(128));
  auto run = NewRun();
  Analyse(run.get(), frame);
  Analyse(run.get(), frame);
  EXPECT_EQ(run->max, run->min);
  EXPECT_EQ(run->cx, 320);
  EXPECT_EQ(run->cy, 240);
  EXPECT_EQ(run->left, 0);
  EXPECT_EQ(run->right, 639);
  EXPECT_EQ(run->dx, 639);
  EXPECT_EQ(run->top, 0);
  EXPECT_EQ(run->bottom, 479);
  EXPECT_EQ(run->dy, 479);
}

TEST(Measure, WhiteFrameShowsMax254) {
  auto run = NewRun();
  Analyse(run.get(), Filled(0xFFFFFFFFu));
  EXPECT_EQ(run->max, 254);
  EXPECT_EQ(run->min, 254);
  EXPECT_EQ(run->profileX[0], 975375u);
  EXPECT_EQ(run->profileY[479], 975375u);
}

TEST(Measure, WeightedCentreByHand) {
  // Y 254 at (100, 50) and Y 230 at (300, 150) on black: the second pass has
  // t = trunc(0.8 x 254) = 203, weights 51 and 27.
  auto frame = Filled(0);
  frame[50 * 640 + 100] = 0x00FFFFFF;
  frame[150 * 640 + 300] = Grey(231);
  auto run = NewRun();
  MeasureFrame(run.get(), frame.data());
  MeasureFrame(run.get(), frame.data());
  EXPECT_EQ(run->w, 78);
  EXPECT_EQ(run->wx, 51 * 100 + 27 * 300);
  EXPECT_EQ(run->wy, 51 * 50 + 27 * 150);
  EXPECT_EQ(run->cx, 169);   // 13200 / 78 = 169.2
  EXPECT_EQ(run->cy, 84);    // 6600 / 78 = 84.6
}

TEST(Measure, PixelsAtTheThresholdDoNotWeigh) {
  auto run = NewRun();
  auto first = Filled(0);
  first[0] = 0x00FFFFFF;   // max 254, min 0: t = 203 next time
  MeasureFrame(run.get(), first.data());
  // Grey 204 has Y = 203: not above t, so no weight and the fall-back centre.
  auto second = Filled(Grey(204));
  second[7 * 640 + 9] = Grey(204);
  MeasureFrame(run.get(), second.data());
  EXPECT_EQ(run->w, 0);
  EXPECT_EQ(run->cx, 320);
  EXPECT_EQ(run->cy, 240);
}

TEST(Measure, WeightedSumsNeedSixtyFourBits) {
  auto run = NewRun();
  MeasureFrame(run.get(), Filled(0).data());   // max = min = 0: t = 0
  MeasureFrame(run.get(), Filled(0x00FFFFFF).data());
  EXPECT_EQ(run->w, 254LL * 307200);
  EXPECT_EQ(run->wx, 254LL * 480 * (639 * 640 / 2));
  EXPECT_EQ(run->wy, 254LL * 640 * (479 * 480 / 2));
  EXPECT_GT(run->wx, int64_t(UINT32_MAX));
  EXPECT_EQ(run->cx, 319);   // 319.5 truncated
  EXPECT_EQ(run->cy, 239);
}

TEST(Measure, BandsNearTheEdgesUseTheNearest15Lines) {
  // Each row and column carries its own grey so the sums show which lines count.
  std::vector<uint32_t> frame(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame[y * 640 + x] = Grey((x + 3 * y) % 200);
  struct {
    int cx, cy, x0, y0;
  } cases[] = {{3, 2, 0, 0}, {636, 477, 625, 465}, {320, 240, 313, 233}, {7, 472, 0, 465}};
  for (auto c : cases) {
    auto run = NewRun();
    run->centreValid = 1;
    run->cx = c.cx;
    run->cy = c.cy;
    MeasureBands(run.get(), frame.data());
    for (int x : {0, 1, 320, 639}) {
      uint32_t want = 0;
      for (int y = c.y0; y < c.y0 + 15; ++y) want += PixelWeightedSum(frame[y * 640 + x], nullptr);
      EXPECT_EQ(run->profileX[x], want) << "x " << x << " centre " << c.cx << "," << c.cy;
    }
    for (int y : {0, 2, 240, 479}) {
      uint32_t want = 0;
      for (int x = c.x0; x < c.x0 + 15; ++x) want += PixelWeightedSum(frame[y * 640 + x], nullptr);
      EXPECT_EQ(run->profileY[y], want) << "y " << y << " centre " << c.cx << "," << c.cy;
    }
  }
}

TEST(Measure, SingleLineAtTheLevelFallsBack) {
  // Only column 100 and row 240 are bright: one column reaches the level
  // along x, one row along y.
  auto frame = Filled(0);
  for (int y = 0; y < 480; ++y) frame[y * 640 + 100] = Grey(200);
  for (int x = 0; x < 640; ++x) frame[240 * 640 + x] = Grey(200);
  auto run = NewRun();
  Analyse(run.get(), frame);
  EXPECT_EQ(run->half, 99);
  EXPECT_EQ(run->left, 100);
  EXPECT_EQ(run->right, 100);
  EXPECT_EQ(run->dx, 320);
  EXPECT_EQ(run->top, 240);
  EXPECT_EQ(run->bottom, 240);
  EXPECT_EQ(run->dy, 240);
}

TEST(Measure, NothingAtTheLevelSpansTheImage) {
  // A bright dot off both bands: max high, every band sum below the level.
  auto frame = Filled(0);
  frame[10 * 640 + 10] = 0x00FFFFFF;
  auto run = NewRun();
  Analyse(run.get(), frame);
  EXPECT_EQ(run->left, 0);
  EXPECT_EQ(run->right, 639);
  EXPECT_EQ(run->dx, 639);
  EXPECT_EQ(run->top, 0);
  EXPECT_EQ(run->bottom, 479);
  EXPECT_EQ(run->dy, 479);
}

TEST(Model, ExpAgreesWithTheLibrary) {
  EXPECT_EQ(BeamExp(0.0), 1.0);
  EXPECT_EQ(BeamExp(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(BeamExp(-800.0), 0.0);
  EXPECT_TRUE(std::isnan(BeamExp(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(BeamExp(1000.0), HUGE_VAL);
  // Within two units in the last place wherever the result is a normal number.
  uint32_t state = 99;
  for (int i = 0; i < 200000; ++i) {
    double x = -708.0 * (NextNoise(&state) / 4294967296.0);
    if (i % 4 == 0) x = -double(NextNoise(&state) % 20000) / 1000.0;   // the model's usual range
    if (i % 16 == 1) x = 700.0 * (NextNoise(&state) / 4294967296.0);
    double want = std::exp(x), got = BeamExp(x);
    ASSERT_LE(std::fabs(got - want), 2.0 * (std::nextafter(want, HUGE_VAL) - want)) << x;
  }
  for (double x : {-1e-300, -1e-17, -0.5, -1.0, -2.772588722239781, -42.0, -700.0})
    EXPECT_LE(std::fabs(BeamExp(x) - std::exp(x)), 2.0 * (std::nextafter(std::exp(x), 1e300) - std::exp(x)))
        << x;
}

TEST(Model, PositionsAndTruncation) {
  EXPECT_EQ(ModelPosition(1.0, 254, 0), 45);
  EXPECT_EQ(ModelPosition(0.0, 254, 0), 299);
  EXPECT_EQ(ModelPosition(0.0, 254, 10), 289);
  EXPECT_EQ(ModelPosition(0.5, 201, 0), 198);   // m = 100.5: 198.5 rounded down
  EXPECT_EQ(ModelPosition(0.25, 11, 3), 294);   // m = 5: exactly 294
  EXPECT_NEAR(ModelGauss(50, 100), 0.5, 1e-12);
  EXPECT_EQ(ModelGauss(0, 7), 1.0);
  // max = min: flat on the level line 299 - (max + min) / 2.
  for (int t = -640; t <= 640; t += 37) EXPECT_EQ(ModelPosition(ModelGauss(t, 90), 77, 77), 299 - 77);
  EXPECT_EQ(ModelPosition(std::numeric_limits<double>::quiet_NaN(), 10, 0), -1);
}

TEST(Model, FastPositionsMatchEveryWidthAndCentre) {
  struct {
    int max, min;
  } levels[] = {{254, 0}, {254, 253}, {100, 1}, {10, 10}, {254, 254}, {1, 0}};
  int pos[640];
  for (auto lv : levels)
    for (int centre : {0, 5, 320, 639, 240, 479})
      for (int count : {640, 480}) {
        if (centre >= count) continue;
        for (int w = 1; w <= 640; ++w) {
          ModelPositions(centre, w, lv.max, lv.min, count, pos);
          for (int i = 0; i < count; ++i) {
            int want = ModelPosition(ModelGauss(i - centre, w), lv.max, lv.min);
            ASSERT_EQ(pos[i], want) << "w " << w << " centre " << centre << " i " << i << " max "
                                    << lv.max << " min " << lv.min;
          }
        }
      }
}

namespace {

// A run set by hand, for drawing.
std::unique_ptr<BeamRun> PlotRun() {
  auto run = NewRun();
  run->max = 200;
  run->min = 20;
  run->half = 110;
  run->cx = 300;
  run->cy = 200;
  run->dx = 80;
  run->dy = 60;
  run->left = 260;
  run->right = 340;
  run->top = 170;
  run->bottom = 230;
  for (int x = 0; x < 640; ++x) run->profileX[x] = uint32_t(x % 255) * 3840 + 3839;
  for (int y = 0; y < 480; ++y) run->profileY[y] = uint32_t((y * 7) % 255) * 3840;
  return run;
}

}  // namespace

TEST(Plot, AlongXLayersInOrder) {
  auto run = PlotRun();
  std::vector<uint32_t> img(640 * 300, 0);
  DrawPlotX(*run, img.data());
  std::vector<uint32_t> want(640 * 300, 0);
  for (int x = 0; x < 640; ++x) want[(299 - 110) * 640 + x] = kColourPurple;
  for (int x = 0; x < 640; ++x)
    want[ModelPosition(ModelGauss(x - 300, 80), 200, 20) * 640 + x] = kColourPurple;
  for (int y = 0; y < 300; ++y) want[y * 640 + 260] = want[y * 640 + 340] = kColourOlive;
  for (int x = 0; x < 640; ++x) want[(299 - x % 255) * 640 + x] = kColourWhite;
  for (int i = 0; i < 640 * 300; ++i) ASSERT_EQ(img[i], want[i]) << "x " << i % 640 << " y " << i / 640;
  // Where they meet: the edge crosses the level line (olive over purple); the
  // profile crosses an edge (white over olive) and the level (white over purple).
  EXPECT_EQ(img[189 * 640 + 260], kColourOlive);
  EXPECT_EQ(img[(299 - 5) * 640 + 260], kColourWhite);
  EXPECT_EQ(img[189 * 640 + 110], kColourWhite);
  // The model peaks at 299 - max under the centre; luminance 254 would be row 45.
  EXPECT_EQ(img[99 * 640 + 300], kColourPurple);
}

TEST(Plot, AlongYIsTurnedAQuarter) {
  auto run = PlotRun();
  std::vector<uint32_t> img(300 * 480, 0);
  DrawPlotY(*run, img.data());
  std::vector<uint32_t> want(300 * 480, 0);
  for (int y = 0; y < 480; ++y) want[y * 300 + 189] = kColourPurple;
  for (int y = 0; y < 480; ++y)
    want[y * 300 + ModelPosition(ModelGauss(y - 200, 60), 200, 20)] = kColourPurple;
  for (int x = 0; x < 300; ++x) want[170 * 300 + x] = want[230 * 300 + x] = kColourOlive;
  for (int y = 0; y < 480; ++y) want[y * 300 + 299 - (y * 7) % 255] = kColourWhite;
  for (int i = 0; i < 300 * 480; ++i) ASSERT_EQ(img[i], want[i]) << "x " << i % 300 << " y " << i / 300;
}

TEST(Plot, ExtremesReachRows299And45) {
  auto run = PlotRun();
  run->profileX[0] = 0;
  run->profileX[1] = 975375;   // white band: luminance 254
  std::vector<uint32_t> img(640 * 300, 0);
  DrawPlotX(*run, img.data());
  EXPECT_EQ(img[299 * 640 + 0], kColourWhite);
  EXPECT_EQ(img[45 * 640 + 1], kColourWhite);
  // Nothing but the edges and the text reaches the top 45 rows.
  for (int y = 0; y < 45; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x == 260 || x == 340) continue;
      ASSERT_EQ(img[y * 640 + x], 0u) << x << "," << y;
    }
  }
}

TEST(Plot, CentreCross) {
  std::vector<uint32_t> img(640 * 480, 0x00123456);
  DrawCentreCross(img.data(), 17, 401);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint32_t want = (x == 17 || y == 401) ? kColourTeal : 0x00123456u;
      ASSERT_EQ(img[y * 640 + x], want) << x << "," << y;
    }
  // A centre off the image draws only what lies inside.
  DrawCentreCross(img.data(), -1, 480);
  EXPECT_EQ(img[0], 0x00123456u);
}

TEST(Plot, BadNumbersNeverWriteOutside) {
  // Guard rows around the buffers catch any stray write.
  auto run = PlotRun();
  run->half = 400;
  run->left = -5;
  run->right = 700;
  run->top = -1;
  run->bottom = 480;
  run->max = 1000;
  run->min = -50;
  run->profileX[3] = 0xFFFFFFFF;
  run->profileY[3] = 0xFFFFFFFF;
  std::vector<uint32_t> x_img(640 * 302, 0), y_img(300 * 482, 0);
  DrawPlotX(*run, x_img.data() + 640);
  DrawPlotY(*run, y_img.data() + 300);
  for (int i = 0; i < 640; ++i) {
    EXPECT_EQ(x_img[i], 0u);
    EXPECT_EQ(x_img[640 * 301 + i], 0u);
  }
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(y_img[i], 0u);
    EXPECT_EQ(y_img[300 * 481 + i], 0u);
  }
}

// ---- fast against plain ----

namespace {

struct Outcome {
  std::unique_ptr<BeamRun> run;
  std::vector<uint32_t> x_plot, y_plot;
};

void ExpectSameRun(const BeamRun& a, const BeamRun& b, const std::string& where) {
  EXPECT_EQ(a.max, b.max) << where;
  EXPECT_EQ(a.min, b.min) << where;
  EXPECT_EQ(a.w, b.w) << where;
  EXPECT_EQ(a.wx, b.wx) << where;
  EXPECT_EQ(a.wy, b.wy) << where;
  EXPECT_EQ(a.cx, b.cx) << where;
  EXPECT_EQ(a.cy, b.cy) << where;
  EXPECT_EQ(a.centreValid, b.centreValid) << where;
  EXPECT_EQ(a.half, b.half) << where;
  EXPECT_EQ(a.left, b.left) << where;
  EXPECT_EQ(a.right, b.right) << where;
  EXPECT_EQ(a.top, b.top) << where;
  EXPECT_EQ(a.bottom, b.bottom) << where;
  EXPECT_EQ(a.dx, b.dx) << where;
  EXPECT_EQ(a.dy, b.dy) << where;
  for (int x = 0; x < 640; ++x) ASSERT_EQ(a.profileX[x], b.profileX[x]) << where << " x " << x;
  for (int y = 0; y < 480; ++y) ASSERT_EQ(a.profileY[y], b.profileY[y]) << where << " y " << y;
}

}  // namespace

TEST(Identity, FastMatchesPlainOnAllFramesAtEveryLevel) {
  auto specs = StandardBeamFrames();
  std::vector<std::vector<uint32_t>> frames;
  for (size_t i = 0; i < specs.size(); ++i) frames.push_back(MakeBeamFrame(specs[i], 77 + uint32_t(i)));
  const int best = BeamSimdLevel();
  for (int level = 0; level <= best; ++level) {
    ASSERT_EQ(BeamLimitSimdLevel(level), level);
    for (int gc_on = 0; gc_on < 2; ++gc_on) {
      auto fast = NewRun();
      auto plain = NewRun();
      fast->gcOn = plain->gcOn = gc_on;
      // Each frame twice in a row (so the centre comes from that frame), then
      // on to the next; the run's state carries across as in the loop.
      for (size_t i = 0; i < frames.size() * 2; ++i) {
        const auto& f = frames[i / 2];
        std::string where = specs[i / 2].name + (gc_on ? " gc on" : " gc off") + " pass " + std::to_string(i) +
                            " level " + std::to_string(level);
        // Every other pass copies the frame in the scan, as the loop's hand-over can.
        std::vector<uint32_t> copy(640 * 480, 0xDEADBEEF);
        if (i % 2)
          CopyAndMeasureFrame(fast.get(), f.data(), copy.data());
        else
          MeasureFrame(fast.get(), f.data());
        ReferenceMeasureFrame(plain.get(), f.data());
        if (i % 2) {
          EXPECT_TRUE(copy == f) << where;
        }
        MeasureBands(fast.get(), f.data());
        ReferenceMeasureBands(plain.get(), f.data());
        ExpectSameRun(*fast, *plain, where);
        std::vector<uint32_t> xa(640 * 300, 0), xb(640 * 300, 0), ya(300 * 480, 0), yb(300 * 480, 0);
        DrawPlotX(*fast, xa.data());
        ReferenceDrawPlotX(*plain, xb.data());
        DrawPlotY(*fast, ya.data());
        ReferenceDrawPlotY(*plain, yb.data());
        EXPECT_TRUE(xa == xb) << where;
        EXPECT_TRUE(ya == yb) << where;
      }
    }
  }
  EXPECT_EQ(BeamLimitSimdLevel(99), best);
}

TEST(Identity, WeightedSumsOfEveryRowShape) {
  // Rows with weights at every position of a 32-pixel group, at both ends,
  // and whole rows above the threshold: every path agrees with the plain one.
  std::vector<uint32_t> frame(640 * 480, Grey(40));
  for (int y = 0; y < 480; ++y) {
    if (y % 3 == 0) frame[y * 640 + (y * 7) % 640] = Grey(250);
    if (y % 5 == 0) frame[y * 640 + 639] = Grey(240);
    if (y % 11 == 0) frame[y * 640] = Grey(245);
    if (y == 100 || y == 479)
      for (int x = 0; x < 640; ++x) frame[y * 640 + x] = Grey(200 + x % 50);
  }
  const int best = BeamSimdLevel();
  for (int level = 0; level <= best; ++level) {
    BeamLimitSimdLevel(level);
    auto fast = NewRun();
    auto plain = NewRun();
    for (int pass = 0; pass < 2; ++pass) {
      MeasureFrame(fast.get(), frame.data());
      ReferenceMeasureFrame(plain.get(), frame.data());
    }
    EXPECT_GT(plain->w, 0);
    EXPECT_EQ(fast->w, plain->w) << level;
    EXPECT_EQ(fast->wx, plain->wx) << level;
    EXPECT_EQ(fast->wy, plain->wy) << level;
    EXPECT_EQ(fast->max, plain->max) << level;
    EXPECT_EQ(fast->min, plain->min) << level;
  }
  BeamLimitSimdLevel(99);
}

TEST(Identity, BeamsAreFoundWhereTheyAre) {
  // Sanity of the synthetic set: a clear beam's centre and width come out
  // close to what was drawn (FWHM = 2.355 sigma).
  BeamFrameSpec s;
  s.x = 250, s.y = 300, s.sx = 40, s.sy = 25, s.peak = 200, s.background = 10;
  auto frame = MakeBeamFrame(s);
  auto run = NewRun();
  Analyse(run.get(), frame);
  Analyse(run.get(), frame);
  EXPECT_NEAR(run->cx, 250, 1);
  EXPECT_NEAR(run->cy, 300, 1);
  EXPECT_NEAR(run->dx, 2.355 * 40, 3);
  EXPECT_NEAR(run->dy, 2.355 * 25, 3);
}

// ---- the correction table on ----
//
// With the default exponent the table gives 0 for 1..20, 55 for 128, 136 for
// 192, 252 for 254 and 255 for 255, so these colours have corrected luminances:
//   red FF0000: 77 x 255 >> 8 = 76       blue 0000FF: 29 x 255 >> 8 = 28
//   yellow FFFF00: 226 x 255 >> 8 = 225  grey 128: 255 x 55 >> 8 = 54
//   grey 192: 255 x 136 >> 8 = 135       white: 254

namespace {

// The state a previous frame leaves: its extremes set the threshold.
std::unique_ptr<BeamRun> GcRunAfter(int max, int min) {
  auto run = NewRun();
  run->gcOn = 1;
  run->centreValid = 1;
  run->max = max;
  run->min = min;
  return run;
}

// 16 pixels from (x, y) on, alternating a and b.
void MixedGroup(std::vector<uint32_t>* frame, int x, int y, uint32_t a, uint32_t b) {
  for (int i = 0; i < 16; ++i) (*frame)[y * 640 + x + i] = i % 2 ? b : a;
}

}  // namespace

TEST(GcScan, HandWorkedExtremesAndWeights) {
  struct Group {
    int x, y;   // 16 pixels from here alternating a and b; x -1: none
    uint32_t a, b;
  };
  const Group none = {-1, 0, 0, 0};
  // Sums of x over the frame and of y over the frame, for uniform cases.
  const int64_t all_x = 480LL * (639 * 640 / 2), all_y = 640LL * (479 * 480 / 2);
  struct Case {
    const char* name;
    uint32_t background;
    Group g1, g2;
    int prev_max, prev_min;
    int max, min;
    int64_t w, wx, wy;
  } cases[] = {
      // The group's channel-wise maximum (FF00FF, 105) is no pixel: the
      // extreme must come from the pixels themselves.
      {"max in a mixed group below t", 0, {32, 300, 0xFF0000, 0x0000FF}, none, 254, 0, 76, 0, 0, 0, 0},
      {"min in a mixed group", 0xFFFFFF, {600, 5, 0x0000FF, 0xFFFF00}, none, 254, 254, 254, 28, 0, 0, 0},
      {"both in one row darker than t", Grey(128), {320, 479, 0xFF0000, 0x0000FF}, none, 254, 0, 76, 28, 0, 0, 0},
      // t = trunc(0.8 x 168) = 134: grey 192 weighs 1 at x 16, 18 .. 30.
      {"one above t weighs", 0, {16, 50, Grey(192), 0}, none, 168, 0, 135, 0, 8, 184, 400},
      // t = trunc(0.8 x 169) = 135: nothing is above.
      {"at t does not weigh", 0, {16, 50, Grey(192), 0}, none, 169, 0, 135, 0, 0, 0, 0},
      // Every pixel weighs 1.
      {"uniform above t", Grey(192), none, none, 168, 0, 135, 135, 307200, all_x, all_y},
      {"values 1 to 20 are 0", Grey(20), {40, 40, Grey(1), 0x141414}, none, 0, 0, 0, 0, 0, 0, 0},
      // A uniform group holds the maximum, in a row that also weighs a mixed
      // group: white weighs 254 - 134 = 120 at x 0 .. 15, grey 192 1 at 32 .. 46.
      {"max in a uniform group", 0, {0, 200, 0xFFFFFF, 0xFFFFFF}, {32, 200, Grey(192), 0}, 168, 0, 254, 0,
       16 * 120 + 8, 120 * 120 + 8 * 39, (16 * 120 + 8) * 200},
      // t = trunc(0.8 x 250) = 200: white weighs 54 everywhere but in the
      // grey 128 group at x 624 .. 639 of row 300, which holds the minimum.
      {"min in a uniform group", 0xFFFFFF, {624, 300, Grey(128), Grey(128)}, none, 250, 0, 254, 54,
       54 * (307200 - 16), 54 * (all_x - 16 * (624 + 639) / 2), 54 * (all_y - 16 * 300)},
  };
  const int best = BeamSimdLevel();
  for (const auto& c : cases) {
    auto frame = Filled(c.background);
    for (const Group& g : {c.g1, c.g2})
      if (g.x >= 0) MixedGroup(&frame, g.x, g.y, g.a, g.b);
    for (int level = -1; level <= best; ++level) {   // -1: the plain reference
      BeamLimitSimdLevel(level < 0 ? 0 : level);
      auto run = GcRunAfter(c.prev_max, c.prev_min);
      std::vector<uint32_t> copy(640 * 480, 0);
      if (level < 0)
        ReferenceMeasureFrame(run.get(), frame.data());
      else
        CopyAndMeasureFrame(run.get(), frame.data(), copy.data());
      std::string where = std::string(c.name) + " level " + std::to_string(level);
      EXPECT_EQ(run->max, c.max) << where;
      EXPECT_EQ(run->min, c.min) << where;
      EXPECT_EQ(run->w, c.w) << where;
      EXPECT_EQ(run->wx, c.wx) << where;
      EXPECT_EQ(run->wy, c.wy) << where;
      if (c.w) {
        EXPECT_EQ(run->cx, int(c.wx / c.w)) << where;
        EXPECT_EQ(run->cy, int(c.wy / c.w)) << where;
      } else {
        EXPECT_EQ(run->cx, 320) << where;
        EXPECT_EQ(run->cy, 240) << where;
      }
      if (level >= 0) {
        EXPECT_TRUE(copy == frame) << where;
      }
    }
  }
  BeamLimitSimdLevel(99);
}

namespace {

// Frames that run every channel through all 256 values, in groups whose
// channel-wise bounds are loose (noise), tight (ramps) or straddle the
// table's zero step.
std::vector<std::pair<std::string, std::vector<uint32_t>>> EveryValueFrames() {
  std::vector<std::pair<std::string, std::vector<uint32_t>>> v;
  uint32_t state = 2024;
  std::vector<uint32_t> noise(640 * 480), ramps(640 * 480), dark(640 * 480), sparse(640 * 480, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int i = y * 640 + x;
      noise[i] = NextNoise(&state) & 0xFFFFFF;
      ramps[i] = uint32_t((x & 255) << 16 | ((x / 2 + y) & 255) << 8 | ((255 - x - 2 * y) & 255));
      dark[i] = NextNoise(&state) & 0x1F1F1F;
      if (NextNoise(&state) % 64 == 0) sparse[i] = NextNoise(&state);
    }
  // One pixel of every grey on the dark frame: its extremes sit in single groups.
  for (int g = 0; g < 256; ++g) dark[(g % 30) * 640 * 16 + g * 2] = Grey(g);
  v.emplace_back("noise", noise);
  v.emplace_back("ramps", ramps);
  v.emplace_back("dark", dark);
  v.emplace_back("sparse", sparse);
  return v;
}

// Previous extremes for a threshold t: trunc(min + 0.8 (max - min)) = t.
void ExtremesFor(int t, int* max, int* min) {
  for (int m = 0; m <= 254; ++m)
    for (int mx = m; mx <= 254; ++mx)
      if (CentreThreshold(mx, m) == t) {
        *max = mx;
        *min = m;
        return;
      }
  FAIL() << "no extremes give threshold " << t;
}

void ExpectSameScan(const BeamRun& a, const BeamRun& b, const std::string& where) {
  EXPECT_EQ(a.max, b.max) << where;
  EXPECT_EQ(a.min, b.min) << where;
  EXPECT_EQ(a.w, b.w) << where;
  EXPECT_EQ(a.wx, b.wx) << where;
  EXPECT_EQ(a.wy, b.wy) << where;
  EXPECT_EQ(a.cx, b.cx) << where;
  EXPECT_EQ(a.cy, b.cy) << where;
}

}  // namespace

TEST(GcScan, EveryValueAndEveryThreshold) {
  // The expected sums for every threshold from one tally of the frame: per
  // luminance value, how many pixels have it and the sums of their x and y.
  // The SIMD levels (the plain C++ one looks every pixel up; the next test
  // has it).
  const int best = BeamSimdLevel();
  auto table_run = NewRun();
  for (const auto& f : EveryValueFrames()) {
    int64_t count[256] = {}, sum_x[256] = {}, sum_y[256] = {};
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        int v = PixelLuminance(f.second[y * 640 + x], table_run->gcTable);
        ++count[v];
        sum_x[v] += x;
        sum_y[v] += y;
      }
    int lowest = 0, highest = 255;
    while (!count[lowest]) ++lowest;
    while (!count[highest]) --highest;
    for (int t = 0; t <= 254; ++t) {
      int64_t w = 0, wx = 0, wy = 0;
      for (int v = t + 1; v < 256; ++v) {
        w += (v - t) * count[v];
        wx += (v - t) * sum_x[v];
        wy += (v - t) * sum_y[v];
      }
      int max = 0, min = 0;
      ExtremesFor(t, &max, &min);
      for (int level = 1; level <= best; ++level) {
        BeamLimitSimdLevel(level);
        auto fast = GcRunAfter(max, min);
        MeasureFrame(fast.get(), f.second.data());
        std::string where = f.first + " t " + std::to_string(t) + " level " + std::to_string(level);
        EXPECT_EQ(fast->max, highest) << where;
        EXPECT_EQ(fast->min, lowest) << where;
        EXPECT_EQ(fast->w, w) << where;
        EXPECT_EQ(fast->wx, wx) << where;
        EXPECT_EQ(fast->wy, wy) << where;
        if (::testing::Test::HasFailure()) {
          BeamLimitSimdLevel(99);
          return;
        }
      }
    }
  }
  BeamLimitSimdLevel(99);
}

TEST(GcScan, EveryExponentMatchesPlainWithBands) {
  const int best = BeamSimdLevel();
  struct {
    int cx, cy;
  } centres[] = {{0, 0}, {320, 240}, {639, 479}, {100, 400}, {7, 472}};
  for (double gc : {0.05, 0.45, 1.0, 2.2, 3.7, 20.0}) {
    for (const auto& f : EveryValueFrames()) {
      for (int t : {0, 1, 30, 54, 76, 135, 203, 250, 254}) {
        int max = 0, min = 0;
        ExtremesFor(t, &max, &min);
        auto plain = GcRunAfter(max, min);
        BeamSetExponent(plain.get(), gc);
        ReferenceMeasureFrame(plain.get(), f.second.data());
        for (int level = 0; level <= best; ++level) {
          BeamLimitSimdLevel(level);
          auto fast = GcRunAfter(max, min);
          BeamSetExponent(fast.get(), gc);
          MeasureFrame(fast.get(), f.second.data());
          std::string where = f.first + " gc " + std::to_string(gc) + " t " + std::to_string(t) + " level " +
                              std::to_string(level);
          ExpectSameScan(*fast, *plain, where);
          if (t != 54) continue;
          // The bands at centres near every edge, from the same extremes.
          for (auto c : centres) {
            auto fast_bands = NewRun(), plain_bands = NewRun();
            *fast_bands = *fast;
            *plain_bands = *plain;
            fast_bands->cx = plain_bands->cx = c.cx;
            fast_bands->cy = plain_bands->cy = c.cy;
            MeasureBands(fast_bands.get(), f.second.data());
            ReferenceMeasureBands(plain_bands.get(), f.second.data());
            ExpectSameRun(*fast_bands, *plain_bands,
                          where + " centre " + std::to_string(c.cx) + "," + std::to_string(c.cy));
          }
        }
      }
    }
  }
  BeamLimitSimdLevel(99);
}

TEST(GcScan, TableThatIsNotMonotoneStillMatchesPlain) {
  // Tables set by hand that fall (255 - i) or rise and fall again (a tent,
  // 0 at both ends): bounds from the channel-wise extremes no longer hold,
  // so every level must still agree with the plain scan. Groups of black,
  // white and grey have extremes that both give 0 under the tent.
  auto frames = EveryValueFrames();
  std::vector<uint32_t> stripes(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) stripes[y * 640 + x] = x % 3 == 0 ? 0 : x % 3 == 1 ? 0xFFFFFF : Grey(64 + (x + y) % 128);
  frames.emplace_back("stripes", stripes);
  struct {
    const char* name;
    int (*entry)(int);
  } tables[] = {{"falling", [](int i) { return 255 - i; }},
                {"tent", [](int i) { return i < 128 ? 2 * i : 2 * (255 - i); }}};
  const int best = BeamSimdLevel();
  for (auto table : tables) {
    auto set_table = [&](BeamRun* run) {
      for (int i = 0; i < 256; ++i) run->gcTable[i] = uint8_t(table.entry(i));
      for (int i = 0; i < 256; ++i) run->gcWeighted.red[i] = uint16_t(77 * table.entry(i));
      for (int g = 0; g < 256; ++g)
        for (int b = 0; b < 256; ++b)
          run->gcWeighted.greenBlue[g << 8 | b] = uint16_t(149 * table.entry(g) + 29 * table.entry(b));
    };
    for (const auto& f : frames) {
      for (int t : {0, 100, 254}) {
        int max = 0, min = 0;
        ExtremesFor(t, &max, &min);
        auto plain = GcRunAfter(max, min);
        set_table(plain.get());
        ReferenceMeasureFrame(plain.get(), f.second.data());
        ReferenceMeasureBands(plain.get(), f.second.data());
        for (int level = 0; level <= best; ++level) {
          BeamLimitSimdLevel(level);
          auto fast = GcRunAfter(max, min);
          set_table(fast.get());
          MeasureFrame(fast.get(), f.second.data());
          MeasureBands(fast.get(), f.second.data());
          ExpectSameRun(*fast, *plain,
                        std::string(table.name) + " " + f.first + " t " + std::to_string(t) + " level " +
                            std::to_string(level));
        }
      }
    }
  }
  BeamLimitSimdLevel(99);
}
