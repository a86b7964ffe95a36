// Second-moment analysis: elliptical Gaussians against their known
// diameters, what noise does to the background procedure, frames with no
// beam to find, the fast version against the plain one, and the two real
// camera images beside the project.
#include "app/pure/iso_analysis.h"
#include "app/pure/iso_private.h"
#include "tests/support/iso_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;


struct Beam {
  double x, y;          // centre
  double d_major, d_minor;   // D4-sigma diameters = twice the 1/e^2 radii
  double angle;         // degrees, counter-clockwise on the screen
  double offset, peak;  // grey levels
  double noise = 0;     // standard deviation of Gaussian noise, grey levels
};


// A grey frame of width x height (rows `stride` words apart), values rounded
// to whole levels and clipped to 0..255.
std::vector<uint32_t> GaussianFrame(const Beam& b, int width, int height, int stride = 0) {
  if (stride == 0) stride = width;
  std::vector<uint32_t> f(size_t(stride) * size_t(height), 0xDEADBEEFu);
  const double t = b.angle * kPi / 180.0, w1 = b.d_major / 2, w2 = b.d_minor / 2;
  Noise noise;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Screen "up" is -y: the major axis points along (cos t, -sin t) in rows-down coordinates.
      const double dx = x - b.x, dy = y - b.y;
      const double u = dx * std::cos(t) - dy * std::sin(t), v = dx * std::sin(t) + dy * std::cos(t);
      double level = b.offset + b.peak * std::exp(-2.0 * (u * u / (w1 * w1) + v * v / (w2 * w2)));
      if (b.noise > 0) level += b.noise * noise.Normal();
      const long g = std::lround(level);
      f[size_t(y) * size_t(stride) + size_t(x)] = Grey(int(g < 0 ? 0 : g > 255 ? 255 : g));
    }
  return f;
}




// Fast and plain must agree: the same status and passes, numbers within 1e-9 relative.
void ExpectSame(const IsoResult& a, const IsoResult& b, const std::string& what) {
  EXPECT_EQ(a.status, b.status) << what;
  EXPECT_EQ(a.passes, b.passes) << what;
  auto near = [&](double x, double y, const char* name) {
    EXPECT_LE(std::fabs(x - y), 1e-9 * std::max(1.0, std::fabs(y))) << what << ": " << name << " " << x << " vs " << y;
  };
  near(a.xc, b.xc, "xc");
  near(a.yc, b.yc, "yc");
  near(a.major, b.major, "major");
  near(a.minor, b.minor, "minor");
  near(a.angle, b.angle, "angle");
  near(a.ellipticity, b.ellipticity, "ellipticity");
  near(a.background, b.background, "background");
  near(a.noise, b.noise, "noise");
  near(a.saturatedPercent, b.saturatedPercent, "saturated");
}

}  // namespace

// Noise-free elliptical Gaussians on an offset: D4-sigma is twice the 1/e^2
// radius, the centre where it was put, the angle as drawn.
TEST(IsoAnalysis, GaussiansGiveTheirDiameters) {
  const Beam cases[] = {
      {320.3, 239.6, 140, 70, 0, 10, 200},      {321.7, 240.2, 140, 70, 30, 10, 200},
      {300.5, 250.5, 140, 70, 45, 20, 180},     {330.0, 230.0, 140, 70, 90, 10, 200},
      {310.2, 245.9, 140, 70, 120, 5, 220},     {400.4, 180.8, 100, 40, -20, 30, 200},
      {200.0, 300.0, 24, 12, 60, 10, 200},      {320.0, 240.0, 60, 60, 0, 10, 200},
  };
  IsoWorkspace work;
  for (const Beam& b : cases) {
    std::vector<uint32_t> f = GaussianFrame(b, 640, 480);
    const IsoResult r = IsoAnalyse(FrameOf(f, 640, 480), &work);
    const std::string what = "beam " + std::to_string(b.d_major) + " x " + std::to_string(b.d_minor) + " at " +
                             std::to_string(b.angle);
    ASSERT_EQ(IsoStatus::kOk, r.status) << what;
    EXPECT_NEAR(b.x, r.xc, 0.05) << what;
    EXPECT_NEAR(b.y, r.yc, 0.05) << what;
    EXPECT_NEAR(b.d_major, r.major, 0.01 * b.d_major) << what;
    EXPECT_NEAR(b.d_minor, r.minor, 0.01 * b.d_minor) << what;
    EXPECT_NEAR(b.d_minor / b.d_major, r.ellipticity, 0.01) << what;
    if (b.d_minor < 0.9 * b.d_major) {
      EXPECT_LE(AngleApart(b.angle, r.angle), 0.5) << what << ": " << r.angle;
    }
    EXPECT_GT(r.angle, -90.0);
    EXPECT_LE(r.angle, 90.0);
    EXPECT_NEAR(b.offset * 255, r.background, 1e-9) << what;
    EXPECT_EQ(0.0, r.noise) << what;
  }
}

// With noise, the unilluminated pixels include the beam's faint tails: the
// background reads high and the beam small, both axes alike, more so the
// more noise there is. Clipping the negative values instead of keeping them
// would read it large. (The independent figures, about 136 x 60 at noise 2
// and 138.5 x 67.4 at 0.5, read the minor axis much smaller: they come from a
// rectangle turned the wrong way on a tilted beam, see below.)
TEST(IsoAnalysis, NoiseMakesTheBackgroundProcedureReadSmall) {
  struct {
    double noise, low, high;   // the diameters, as shares of the truth
  } cases[] = {{0.5, 0.95, 1.0}, {2.0, 0.80, 0.99}};
  double previous_major = 1e9;
  for (const auto& c : cases) {
    Beam b{320.3, 239.6, 140, 70, 0, 10, 200, c.noise};
    std::vector<uint32_t> f = GaussianFrame(b, 640, 480);
    IsoWorkspace work;
    const IsoResult r = IsoAnalyse(FrameOf(f, 640, 480), &work);
    ASSERT_EQ(IsoStatus::kOk, r.status) << c.noise;
    // Rounding to whole levels adds its own 1/12 to the variance.
    const double quantised = 255 * std::sqrt(c.noise * c.noise + 1.0 / 12);
    EXPECT_NEAR(quantised, r.noise, 0.05 * quantised) << "the noise is measured";
    EXPECT_GE(r.background, 10 * 255.0) << c.noise;
    EXPECT_GT(r.major, c.low * 140) << c.noise;
    EXPECT_LT(r.major, c.high * 140) << c.noise;
    EXPECT_GT(r.minor, c.low * 70) << c.noise;
    EXPECT_LT(r.minor, c.high * 70) << c.noise;
    EXPECT_LT(r.major, previous_major) << "more noise reads smaller";
    previous_major = r.major;
    EXPECT_NEAR(b.x, r.xc, 0.5);
    EXPECT_NEAR(b.y, r.yc, 0.5);
    EXPECT_LE(AngleApart(0, r.angle), 1.0);
    ExpectSame(r, IsoAnalyseReference(FrameOf(f, 640, 480)), "noise " + std::to_string(c.noise));
  }
}

// Frames with nothing to measure give a status, never a number that is not one.
TEST(IsoAnalysis, DegenerateFramesGiveAStatus) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint32_t> pixels;
    IsoStatus status;
    double saturated;
  };
  std::vector<uint32_t> one_bright(640 * 480, Grey(0));
  one_bright[200 * 640 + 300] = Grey(200);
  std::vector<uint32_t> bright_line(64 * 48, Grey(3));
  for (int x = 0; x < 64; ++x) bright_line[20 * 64 + x] = Grey(150);
  const Case cases[] = {
      {"all dark", 640, 480, std::vector<uint32_t>(640 * 480, Grey(0)), IsoStatus::kNoBeam, 0},
      {"all saturated", 640, 480, std::vector<uint32_t>(640 * 480, Grey(255)), IsoStatus::kNoBeam, 100},
      {"uniform grey", 33, 17, std::vector<uint32_t>(33 * 17, Grey(77)), IsoStatus::kNoBeam, 0},
      {"one bright pixel", 640, 480, one_bright, IsoStatus::kNoWidth, 0},
      {"1 x 1", 1, 1, std::vector<uint32_t>(1, Grey(90)), IsoStatus::kNoBeam, 0},
      {"1 x 1 saturated red", 1, 1, std::vector<uint32_t>(1, 0x00FF0000u), IsoStatus::kNoBeam, 100},
      {"a line", 64, 48, bright_line, IsoStatus::kNoWidth, 0},
  };
  for (const Case& c : cases) {
    IsoWorkspace work;
    const IsoFrame f = FrameOf(c.pixels, c.width, c.height);
    const IsoResult r = IsoAnalyse(f, &work);
    EXPECT_EQ(c.status, r.status) << c.name << ": " << IsoStatusText(r.status);
    EXPECT_TRUE(Finite(r)) << c.name;
    EXPECT_EQ(c.saturated, r.saturatedPercent) << c.name;
    ExpectSame(r, IsoAnalyseReference(f), c.name);
  }
}

// A picture one pixel thin reads alike whichever way it lies, by either
// method, and a zero diameter is never a reading: no width.
TEST(IsoAnalysis, AOnePixelThinPictureHasNoWidthEitherWay) {
  std::vector<uint32_t> line(640);
  for (int i = 0; i < 640; ++i) line[size_t(i)] = Grey(int(10 + 200 * std::exp(-2.0 * (i - 320) * (i - 320) / 3600.0)));
  for (IsoMethod method : {IsoMethod::kStrict, IsoMethod::kRobust})
    for (bool upright : {false, true}) {
      IsoWorkspace work;
      const IsoResult r = IsoAnalyseBy(method, FrameOf(line, upright ? 1 : 640, upright ? 640 : 1), &work);
      EXPECT_EQ(IsoStatus::kNoWidth, r.status)
          << IsoMethodText(method) << (upright ? ", 1 x 640: " : ", 640 x 1: ") << IsoStatusText(r.status);
    }
}

TEST(IsoAnalysis, FramesNeitherMethodCanTake) {
  std::vector<uint32_t> pixels(16, Grey(10));
  struct {
    const char* name;
    IsoFrame frame;
    IsoStatus status;
  } cases[] = {
      {"no pixels", FrameOf(pixels, 4, 4), IsoStatus::kEmptyFrame},
      {"zero width", FrameOf(pixels, 0, 4), IsoStatus::kEmptyFrame},
      {"negative height", FrameOf(pixels, 4, -1), IsoStatus::kEmptyFrame},
      {"stride below width", FrameOf(pixels, 4, 4, 3), IsoStatus::kEmptyFrame},
      {"too wide", FrameOf(pixels, kIsoMaxSide + 1, 1, kIsoMaxSide + 1), IsoStatus::kTooLarge},
      {"too tall", FrameOf(pixels, 1, kIsoMaxSide + 1), IsoStatus::kTooLarge},
      {"too many pixels", FrameOf(pixels, 20000, 20000), IsoStatus::kTooLarge},
  };
  cases[0].frame.pixels = nullptr;
  for (const auto& c : cases) {
    IsoWorkspace work;
    EXPECT_EQ(c.status, IsoAnalyse(c.frame, &work).status) << c.name;
    EXPECT_EQ(c.status, IsoAnalyseReference(c.frame).status) << c.name;
    EXPECT_EQ(c.status, IsoAnalyseRobust(c.frame, &work).status) << c.name;
    EXPECT_EQ(c.status, IsoAnalyseBy(IsoMethod::kRobust, c.frame, &work).status) << c.name;
    EXPECT_EQ(c.status, IsoAnalyseBy(IsoMethod::kStrict, c.frame, &work).status) << c.name;
  }
  EXPECT_STREQ("ok", IsoStatusText(IsoStatus::kOk));
  EXPECT_STREQ("no beam", IsoStatusText(IsoStatus::kNoBeam));
}

// Saturation counts pixels with any of R, G, B at 255, before the correction
// table; the top byte of a word is not a channel.
TEST(IsoAnalysis, SaturatedShareCountsChannelsAt255) {
  Beam b{50, 40, 40, 30, 10, 10, 150};
  std::vector<uint32_t> f = GaussianFrame(b, 100, 80);
  f[0] = 0x00FF0000u;
  f[1] = 0x0000FF00u;
  f[2] = 0x000000FFu;
  f[3] = 0xFF000000u;   // not saturated
  f[4] = 0x00FEFEFEu;   // not saturated
  uint8_t halving[256];
  for (int i = 0; i < 256; ++i) halving[i] = uint8_t(i / 2);
  for (const uint8_t* table : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(halving)}) {
    IsoWorkspace work;
    EXPECT_DOUBLE_EQ(300.0 / 8000, IsoAnalyse(FrameOf(f, 100, 80, 0, table), &work).saturatedPercent);
  }
}

// The rectangle's rows: the runs RectRowSpan searches for and the ones
// RectRows finds from the sides' crossings are exactly the pixels the
// per-pixel test takes, for every direction including the axis-parallel ones
// and directions a hair off them, for sides through pixel centres in
// directions between pixel centres, and for rectangles at random.
TEST(IsoAnalysis, RectangleRowsMatchThePixelTest) {
  const double angles[] = {0, 1e-17, 1e-9, 0.3, 1.0, kPi / 4, kPi / 2, kPi / 2 - 1e-15, -kPi / 2, 2.0, -0.7, kPi};
  std::vector<iso::Rect> rects;
  for (double t : angles)
    for (double a : {0.0, 3.0, 50.5, 400.0})
      for (double b : {0.0, 2.5, 30.0}) {
        rects.push_back({3.25, -7.5, std::cos(t), std::sin(t), a, b});
        rects.push_back({3, -7, std::cos(t), std::sin(t), std::floor(a), std::floor(b)});   // sides through centres
      }
  // Directions between pixel centres, sides through pixel centres.
  for (int p = -4; p <= 4; ++p)
    for (int q = 1; q <= 4; ++q)
      for (int m : {5, 17, 60})
        for (int n : {3, 11, 40}) {
          const double len = std::sqrt(double(p * p + q * q));
          rects.push_back({0, 0, q / len, p / len, m / len, n / len});
          rects.push_back({1, -2, p / len, q / len, n / len, m / len});
        }
  Noise random;
  for (int i = 0; i < 3000; ++i) {
    const double t = (random.Uniform() - 0.5) * 2 * kPi;
    rects.push_back({(random.Uniform() - 0.5) * 300, (random.Uniform() - 0.5) * 200, std::cos(t), std::sin(t),
                     random.Uniform() * 200, random.Uniform() * 120});
  }
  for (const iso::Rect& r : rects) {
    const iso::RectRows rows(r, -100, 99, -60, 60);
    const std::string what = "rect at (" + std::to_string(r.xc) + ", " + std::to_string(r.yc) + "), direction (" +
                             std::to_string(r.c) + ", " + std::to_string(r.s) + "), half-sides " +
                             std::to_string(r.a) + ", " + std::to_string(r.b);
    for (int y = -60; y <= 60; ++y) {
      int first = 100, last = -101;
      for (int x = -100; x <= 99; ++x)
        if (iso::InsideRect(r, x, y)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      for (int x = first; x <= last; ++x) ASSERT_TRUE(iso::InsideRect(r, x, y)) << "a gap in the run";
      int x0 = 0, x1 = -1, f0 = 0, f1 = -1;
      const bool searched = iso::RectRowSpan(r, y, -100, 99, &x0, &x1), found = rows.Span(y, &f0, &f1);
      ASSERT_EQ(first <= last, searched) << what << " row " << y;
      ASSERT_EQ(first <= last, found) << what << " row " << y;
      if (first <= last) {
        ASSERT_EQ(first, x0) << what << " row " << y;
        ASSERT_EQ(last, x1) << what << " row " << y;
        ASSERT_EQ(first, f0) << what << " row " << y;
        ASSERT_EQ(last, f1) << what << " row " << y;
      }
    }
  }
}

TEST(IsoAnalysis, WideSumsStayExact) {
  iso::WideSum s;
  const int64_t big = int64_t(1) << 62;
  for (int i = 0; i < 8; ++i) s.Add(big);   // 2^65
  EXPECT_EQ(36893488147419103232.0, s.Value());
  for (int i = 0; i < 8; ++i) s.Add(-big);
  EXPECT_EQ(0.0, s.Value());
  s.Add(-5);
  EXPECT_EQ(-5.0, s.Value());
  for (int i = 0; i < 4; ++i) s.Add(-big);
  EXPECT_EQ(-18446744073709551621.0, s.Value());
}

// The fast version against the plain one on frames of many sizes, row steps,
// positions, noise and with and without a correction table, at every
// instruction-set level; the workspace is reused across sizes, as a live
// loop would.
TEST(IsoAnalysis, FastMatchesPlain) {
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255.0 * std::pow(i / 255.0, 2.2));
  struct Shape {
    int width, height, stride;
    Beam beam;
  };
  const Shape shapes[] = {
      {640, 480, 640, {320, 240, 120, 60, 25, 12, 200, 1.5}},
      {640, 480, 700, {100, 400, 80, 50, -40, 8, 240, 3}},
      {1280, 960, 1280, {700, 500, 370, 350, 15, 1, 200, 2}},
      {97, 61, 101, {48, 30, 30, 12, 70, 10, 200, 1}},
      {33, 200, 33, {16, 100, 40, 10, 85, 30, 150, 0.7}},
      {640, 480, 640, {630, 5, 60, 60, 0, 10, 250, 2}},
      {641, 479, 641, {0, 0, 300, 200, 10, 60, 120, 4}},
      {640, 480, 640, {320, 240, 900, 800, 0, 10, 245, 1}},   // larger than the frame, saturating
      {9, 7, 9, {4, 3, 4, 3, 0, 20, 100, 0}},
      // Bright backgrounds: the background's squares need 64 bits every few groups, or every group.
      {640, 480, 640, {300, 200, 150, 100, 20, 105, 120, 2}},
      {200, 150, 200, {100, 70, 60, 50, 0, 140, 100, 2}},
      // Without noise: every row reaches the cut, whole; tilted, so that runs end within blocks.
      {640, 480, 640, {320.4, 239.7, 200, 120, 33, 10, 200, 0}},
      {300, 200, 300, {140.2, 110.6, 90, 40, -62, 0, 230, 0}},
  };
  const int best = BeamSimdLevel();
  IsoWorkspace work;
  int compared = 0;
  for (int level = 0; level <= best; ++level) {
    BeamLimitSimdLevel(level);
    for (const Shape& s : shapes)
      for (const uint8_t* t : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(table)}) {
        std::vector<uint32_t> f = GaussianFrame(s.beam, s.width, s.height, s.stride);
        const IsoFrame frame = FrameOf(f, s.width, s.height, s.stride, t);
        const std::string what = std::to_string(s.width) + " x " + std::to_string(s.height) + (t ? " gc" : "") +
                                 ", instruction-set level " + std::to_string(level);
        const IsoResult fast = IsoAnalyse(frame, &work);
        EXPECT_TRUE(Finite(fast)) << what;
        ExpectSame(fast, IsoAnalyseReference(frame), what);
        ++compared;
      }
  }
  BeamLimitSimdLevel(best);
  EXPECT_EQ(26 * (best + 1), compared);
}

// The SIMD path and the one without must agree to the bit (both sum exact integers).
TEST(IsoAnalysis, EveryInstructionSetGivesTheSameResult) {
  const int best = BeamSimdLevel();
  Beam b{300, 260, 150, 90, 35, 12, 210, 2};
  std::vector<uint32_t> f = GaussianFrame(b, 640, 480);
  IsoWorkspace work;
  BeamLimitSimdLevel(0);
  const IsoResult plain_cpp = IsoAnalyse(FrameOf(f, 640, 480), &work);
  BeamLimitSimdLevel(best);
  const IsoResult simd = IsoAnalyse(FrameOf(f, 640, 480), &work);
  EXPECT_EQ(plain_cpp.status, simd.status);
  EXPECT_EQ(plain_cpp.xc, simd.xc);
  EXPECT_EQ(plain_cpp.major, simd.major);
  EXPECT_EQ(plain_cpp.minor, simd.minor);
  EXPECT_EQ(plain_cpp.angle, simd.angle);
  EXPECT_EQ(plain_cpp.noise, simd.noise);
}

// The real camera images beside the project, decoded by an independent PNG
// reader (ImageMagick, at configure time) into plain grey maps, and the
// results an independent implementation published for them.
namespace {

struct Published {
  const char* name;
  double xc, yc, major, minor, angle;
};
const Published kHene{"hene-1280x960", 651.23, 491.56, 369.71, 354.11, 14.97};
const Published kTem01{"tem01-1280x960", 717.69, 616.76, 315.44, 127.58, -8.14};

std::vector<uint32_t> ReadGreyMap(const std::string& name, int* width, int* height) {
  std::vector<uint32_t> out;
#ifdef VNX_BEAM_MAPS_DIR
  FILE* f = std::fopen((std::string(VNX_BEAM_MAPS_DIR) + "/" + name + ".pgm").c_str(), "rb");
  if (!f) return out;
  int maxval = 0;
  if (std::fscanf(f, "P5 %d %d %d", width, height, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF) {
    std::vector<unsigned char> bytes(size_t(*width) * size_t(*height));
    if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size())
      for (unsigned char v : bytes) out.push_back(Grey(v));
  }
  std::fclose(f);
#else
  (void)name, (void)width, (void)height;
#endif
  return out;
}

void Print(const char* name, const IsoResult& r, const Published& p) {
  std::printf("  %s: %s xc %.2f yc %.2f D4s %.2f x %.2f angle %.2f (%d passes; background %.2f, noise %.2f grey)"
              " -- published xc %.2f yc %.2f D4s %.2f x %.2f angle %.2f\n",
              name, IsoStatusText(r.status), r.xc, r.yc, r.major, r.minor, r.angle, r.passes, r.background / 255,
              r.noise / 255, p.xc, p.yc, p.major, p.minor, p.angle);
}

// The plain version's steps with the rectangle of the passes turned the
// other way round its centre (the sign of its angle flipped): it lies along
// the major axis only when that axis is level or upright.
struct MirroredSummer : iso::PlainSummer {
  using PlainSummer::PlainSummer;
  void InRect(const iso::Rect& rect, iso::MomentSums* sums) {
    iso::Rect turned = rect;
    turned.s = -turned.s;
    PlainSummer::InRect(turned, sums);
  }
};

// One pass over the rectangle of the given readings, with the frame's background.
template <class Summer>
IsoResult OnePass(const IsoFrame& f, const Published& from, double background) {
  const double theta = -from.angle * kPi / 180;
  const iso::Rect rect{from.xc - f.width / 2, from.yc - f.height / 2, std::cos(theta), std::sin(theta),
                       1.5 * from.major, 1.5 * from.minor};
  Summer summer(f);
  iso::MomentSums sums;
  summer.InRect(rect, &sums);
  const iso::Shape shape = iso::ShapeOf(sums, background);
  IsoResult r;
  r.status = shape.status;
  return IsoHasShape(shape.status) ? iso::Finish(f, shape, r) : r;
}

}  // namespace

// What this procedure reads on the real images. The helium-neon spot fills
// much of the frame and a few hot pixels in the top-left corner raise the
// background: the passes swing between two shapes and never settle, but the
// centre stays within a pixel of the published one. The TEM01 frame has a
// sloped background and a ghost beam in the top-right part: the first
// estimate takes in the ghost, and its rectangle, which is most of the
// frame, leaves negative second moments.
TEST(IsoAnalysis, RealCameraImages) {
  int width = 0, height = 0;
  std::vector<uint32_t> hene = ReadGreyMap(kHene.name, &width, &height);
  if (hene.empty()) GTEST_SKIP() << "the real beam images (../shared/beams) or ImageMagick were not there at configure time";
  ASSERT_EQ(1280u * 960u, hene.size());
  IsoWorkspace work;
  const IsoFrame hf = FrameOf(hene, width, height);
  const IsoResult h = IsoAnalyse(hf, &work);
  ExpectSame(h, IsoAnalyseReference(hf), kHene.name);
  Print(kHene.name, h, kHene);
  EXPECT_EQ(IsoStatus::kNotConverged, h.status);
  EXPECT_EQ(kIsoMaxPasses, h.passes);
  EXPECT_NEAR(kHene.xc, h.xc, 1.0);
  EXPECT_NEAR(kHene.yc, h.yc, 1.0);
  EXPECT_EQ(0.0, h.saturatedPercent);

  std::vector<uint32_t> tem01 = ReadGreyMap(kTem01.name, &width, &height);
  ASSERT_EQ(1280u * 960u, tem01.size());
  const IsoFrame tf = FrameOf(tem01, width, height);
  const IsoResult t = IsoAnalyse(tf, &work);
  ExpectSame(t, IsoAnalyseReference(tf), kTem01.name);
  Print(kTem01.name, t, kTem01);
  EXPECT_EQ(IsoStatus::kNegativeMoments, t.status);
  EXPECT_EQ(2, t.passes);
  EXPECT_TRUE(Finite(t));
  EXPECT_EQ(0.0, t.saturatedPercent);
}

// The published results are what this same procedure gives with the
// rectangle of the passes turned the other way (the sign of its angle
// flipped), which no reading of the procedure allows: the rectangle lies
// along the major axis. On the helium-neon frame, every step as here but the
// turned rectangle reproduces all five published figures after the 25th
// pass. On the TEM01 frame, the published readings stay put under one pass
// of the turned rectangle, within the tolerances, while one pass of the
// rectangle along the major axis moves the centre far away. On a tilted beam
// with noise the turned rectangle also reads the minor axis much smaller
// than the major, as the independent noise figures (about 136 x 60 for a
// 140 x 70 beam at noise 2) do, where this procedure reads both alike.
TEST(IsoAnalysis, PublishedResultsComeFromATurnedRectangle) {
  int width = 0, height = 0;
  std::vector<uint32_t> hene = ReadGreyMap(kHene.name, &width, &height);
  if (hene.empty()) GTEST_SKIP() << "the real beam images (../shared/beams) or ImageMagick were not there at configure time";
  const IsoFrame hf = FrameOf(hene, width, height);
  MirroredSummer turned(hf);
  const IsoResult h = iso::RunIso(hf, &turned);
  Print("hene, turned rectangle", h, kHene);
  EXPECT_EQ(IsoStatus::kNotConverged, h.status);
  EXPECT_NEAR(kHene.xc, h.xc, 0.01);
  EXPECT_NEAR(kHene.yc, h.yc, 0.01);
  EXPECT_NEAR(kHene.major, h.major, 0.01);
  EXPECT_NEAR(kHene.minor, h.minor, 0.01);
  EXPECT_NEAR(kHene.angle, h.angle, 0.01);

  std::vector<uint32_t> tem01 = ReadGreyMap(kTem01.name, &width, &height);
  ASSERT_EQ(1280u * 960u, tem01.size());
  const IsoFrame tf = FrameOf(tem01, width, height);
  const double background = IsoAnalyseReference(tf).background;
  const IsoResult still = OnePass<MirroredSummer>(tf, kTem01, background);
  Print("tem01, one turned pass from the published readings", still, kTem01);
  ASSERT_EQ(IsoStatus::kOk, still.status);
  EXPECT_NEAR(kTem01.xc, still.xc, 1.0);
  EXPECT_NEAR(kTem01.yc, still.yc, 1.0);
  EXPECT_NEAR(kTem01.major, still.major, 1.0);
  EXPECT_NEAR(kTem01.minor, still.minor, 1.0);
  EXPECT_NEAR(kTem01.angle, still.angle, 1.0);
  const IsoResult moved = OnePass<iso::PlainSummer>(tf, kTem01, background);
  Print("tem01, one pass along the axes from the published readings", moved, kTem01);
  EXPECT_GT(std::hypot(moved.xc - kTem01.xc, moved.yc - kTem01.yc), 10.0);

  Beam tilted{320.3, 239.6, 140, 70, 30, 10, 200, 2.0};
  std::vector<uint32_t> f = GaussianFrame(tilted, 640, 480);
  const IsoFrame frame = FrameOf(f, 640, 480);
  MirroredSummer noisy(frame);
  const IsoResult them = iso::RunIso(frame, &noisy), us = IsoAnalyseReference(frame);
  std::printf("  140 x 70 at 30 degrees, noise 2: turned rectangle %.2f x %.2f, along the axes %.2f x %.2f\n",
              them.major, them.minor, us.major, us.minor);
  const double them_major = 1 - them.major / 140, them_minor = 1 - them.minor / 70;
  const double us_major = 1 - us.major / 140, us_minor = 1 - us.minor / 70;
  EXPECT_GT(them_minor, 2.5 * them_major) << "turned: the minor axis reads much smaller";
  EXPECT_NEAR(us_major, us_minor, 0.01) << "along the axes: both alike";
}
