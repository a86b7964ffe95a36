// The robust ISO analysis on synthetic camera frames of known truth: Gaussian
// beams and Hermite-Gaussian modes under offset, tilt, vignetting, read and
// shot noise, hot pixels, a faint ghost and a bright background; frames with
// no beam and a beam at the frame's edge; its statuses on frames it cannot
// read; and the choice of method by name.
#include "app/pure/beam_analysis.h"
#include "app/pure/iso_analysis.h"
#include "tests/support/iso_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;


// splitmix64 and Marsaglia's polar method: the same frames on every build from a seed.
struct Random {
  uint64_t state;
  bool has_spare = false;
  double spare = 0;
  explicit Random(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return (double(Next() >> 11) + 0.5) / 9007199254740992.0; }   // in (0, 1)
  double Between(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  double Normal() {
    if (has_spare) {
      has_spare = false;
      return spare;
    }
    double u, v, q;
    do {
      u = 2 * Uniform() - 1;
      v = 2 * Uniform() - 1;
      q = u * u + v * v;
    } while (q >= 1);
    const double k = std::sqrt(-2.0 * std::log(q) / q);
    spare = v * k;
    has_spare = true;
    return u * k;
  }
};

struct Range {
  double lo, hi;
};

enum class Expect { kOk, kNoBeam, kClipped };

// One kind of frame: the ranges its beam and its nuisances are drawn from.
struct Kind {
  const char* name;
  Expect expect;
  int width, height;
  Range xc, yc;        // the beam's centre, pixels
  Range wu, wv;        // 1/e^2 radii along the beam's own axes u and v
  bool wv_share;       // wv is then a share of wu: a nearly round beam
  int mode;            // Hermite-Gaussian order along v: 0 a Gaussian, 1 TEM01, 2 TEM02
  bool turned;         // u at a random angle (else level)
  double peak;         // levels above the background; 0: no beam
  Range offset;        // levels
  Range tilt;          // levels across the frame's diagonal, in a random direction
  Range vignette;      // the background falls off as 1 - v r^2 (r = 1 at the corners)
  double read, shot;   // read noise (levels) and shot noise (variance per level)
  int hot;             // isolated pixels at 255
  bool ghost;          // a round spot of the beam's width at 3 % of its peak, at (gx, gy)
  Range gx, gy;
};

const Range kNone{0, 0};

const Kind kKinds[] = {
  // name, expect, width, height, centre x and y, radii u and v, v a share of u, mode, turned;
  //   peak, offset, tilt, vignette, read and shot noise, hot pixels, ghost and its centre
  {"tilt",        Expect::kOk,      640,  480, {250, 390}, {190, 290}, {40, 60}, {25, 35},     false, 0, true,
   200, {20, 20},   {15, 25}, kNone,       1.5, 0,   0,  false, kNone,       kNone},
  {"vignette",    Expect::kOk,      800,  600, {330, 470}, {250, 350}, {50, 70}, {40, 50},     false, 0, true,
   200, {30, 45},   kNone,    {0.25, 0.4}, 2.0, 0,   0,  false, kNone,       kNone},
  {"shot noise",  Expect::kOk,      640,  480, {280, 360}, {200, 280}, {45, 60}, {20, 30},     false, 0, true,
   200, {20, 20},   kNone,    kNone,       2.0, 0.1, 0,  false, kNone,       kNone},
  {"hot pixels",  Expect::kOk,      1024, 768, {450, 570}, {330, 430}, {50, 70}, {35, 45},     false, 0, true,
   200, {20, 20},   kNone,    kNone,       1.5, 0,   40, false, kNone,       kNone},
  {"ghost",       Expect::kOk,      1280, 960, {350, 420}, {400, 560}, {35, 45}, {30, 35},     false, 0, true,
   200, {20, 20},   kNone,    kNone,       1.5, 0,   0,  true,  {950, 1050}, {300, 650}},
  {"bright",      Expect::kOk,      1280, 960, {560, 720}, {420, 540}, {60, 80}, {50, 60},     false, 0, true,
   90,  {150, 170}, {30, 45}, kNone,       2.0, 0,   0,  false, kNone,       kNone},
  {"round",       Expect::kOk,      640,  480, {300, 340}, {220, 260}, {55, 65}, {0.93, 0.98}, true,  0, true,
   200, {20, 20},   kNone,    kNone,       2.0, 0,   0,  false, kNone,       kNone},
  {"TEM01",       Expect::kOk,      1024, 768, {460, 560}, {340, 420}, {30, 40}, {30, 40},     false, 1, true,
   200, {20, 20},   {5, 10},  kNone,       1.5, 0,   0,  false, kNone,       kNone},
  {"TEM02",       Expect::kOk,      1024, 768, {460, 560}, {340, 420}, {25, 32}, {25, 32},     false, 2, true,
   200, {20, 20},   kNone,    kNone,       1.5, 0,   0,  false, kNone,       kNone},
  {"small",       Expect::kOk,      640,  480, {200, 440}, {150, 330}, {9, 12},  {7, 9},       false, 0, true,
   200, {20, 20},   kNone,    kNone,       1.5, 0,   0,  false, kNone,       kNone},
  {"noise only",  Expect::kNoBeam,  640,  480, kNone,      kNone,      {1, 1},   {1, 1},       false, 0, false,
   0,   {20, 20},   kNone,    kNone,       2.0, 0,   0,  false, kNone,       kNone},
  {"flat",        Expect::kNoBeam,  640,  480, kNone,      kNone,      {1, 1},   {1, 1},       false, 0, false,
   0,   {20, 40},   kNone,    kNone,       0,   0,   0,  false, kNone,       kNone},
  {"at the edge", Expect::kClipped, 640,  480, {40, 60},   {200, 280}, {40, 50}, {30, 40},     false, 0, false,
   200, {20, 20},   kNone,    kNone,       1.5, 0,   0,  false, kNone,       kNone},
};

// A frame and the truth of its beam: centre, D4-sigma diameters and the
// major axis's angle (degrees counter-clockwise on the screen, (-90, 90]).
struct Synthetic {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  double xc = 0, yc = 0, major = 0, minor = 0, angle = 0;
};

// The Hermite polynomial H_m(t) and the largest value of H_m(t)^2 exp(-t^2).
double Hermite(int m, double t) { return m == 0 ? 1 : m == 1 ? 2 * t : 4 * t * t - 2; }
double HermitePeak(int m) { return m == 0 ? 1 : m == 1 ? 4 / std::exp(1.0) : 64 * std::exp(-2.5); }

Synthetic Make(const Kind& k, int kind_index, uint32_t seed) {
  Random rng((uint64_t(seed) << 8) + uint64_t(kind_index));
  auto draw = [&rng](Range r) { return rng.Between(r.lo, r.hi); };
  Synthetic s;
  s.width = k.width;
  s.height = k.height;
  const int W = k.width, H = k.height;
  const double xc = draw(k.xc), yc = draw(k.yc), wu = draw(k.wu);
  const double wv = k.wv_share ? wu * draw(k.wv) : draw(k.wv);
  const double angle = k.turned ? rng.Between(-80, 80) : 0.0;
  const double offset = draw(k.offset), tilt = draw(k.tilt), tilt_dir = rng.Between(0, 2 * kPi);
  const double vignette = draw(k.vignette), gx = draw(k.gx), gy = draw(k.gy);

  // D4-sigma of H_m(sqrt 2 v / w)^2 exp(-2 v^2 / w^2) is 2 w sqrt(2 m + 1).
  const double du = 2 * wu, dv = 2 * wv * std::sqrt(2.0 * k.mode + 1);
  s.xc = xc;
  s.yc = yc;
  s.major = std::max(du, dv);
  s.minor = std::min(du, dv);
  s.angle = du >= dv ? angle : angle + 90;
  if (s.angle > 90) s.angle -= 180;

  const double t = angle * kPi / 180, ct = std::cos(t), st = std::sin(t);
  const double tc = std::cos(tilt_dir), ts = std::sin(tilt_dir), diagonal = std::hypot(W, H);
  const double corner2 = 0.25 * (double(W) * W + double(H) * H), scale = k.peak / HermitePeak(k.mode);
  std::vector<double> img(size_t(W) * size_t(H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double bx = x - 0.5 * W, by = y - 0.5 * H;
      double level = (offset + tilt * (bx * tc + by * ts) / diagonal) * (1 - vignette * (bx * bx + by * by) / corner2);
      // Beyond exp(-40) a beam adds nothing a level could show.
      if (k.peak > 0) {
        // Screen "up" is -y.
        const double dx = x - xc, dy = yc - y;
        const double u = dx * ct + dy * st, v = dy * ct - dx * st;
        const double e = -2 * (u * u / (wu * wu) + v * v / (wv * wv));
        const double h = Hermite(k.mode, std::sqrt(2.0) * v / wv);
        if (e > -40) level += scale * h * h * std::exp(e);
      }
      if (k.ghost) {
        const double e = -2 * ((x - gx) * (x - gx) + (y - gy) * (y - gy)) / (wu * wu);
        if (e > -40) level += 0.03 * k.peak * std::exp(e);
      }
      img[size_t(y) * size_t(W) + size_t(x)] = level;
    }
  for (double& level : img) {
    double noise = k.read > 0 ? k.read * rng.Normal() : 0.0;
    if (k.shot > 0) noise += rng.Normal() * std::sqrt(std::max(level, 0.0) * k.shot);
    level += noise;
  }
  for (int i = 0; i < k.hot; ++i) {
    const int x = int(rng.Uniform() * W), y = int(rng.Uniform() * H);
    img[size_t(y) * size_t(W) + size_t(x)] = 255;
  }
  s.pixels.resize(img.size());
  for (size_t i = 0; i < img.size(); ++i) {
    const long g = std::lround(img[i]);
    s.pixels[i] = Grey(int(g < 0 ? 0 : g > 255 ? 255 : g));
  }
  return s;
}




// Below this ellipticity the axes' direction is asked for.
constexpr double kTurnedBelow = 0.87;

// What is wrong with a reading of a synthetic frame, or "" when it is right:
// a beam read ok with both diameters within 2 %, the centre within a pixel
// and the angle within 2 degrees; no beam where there is none; a beam whose
// integration area leaves the frame said to be clipped, with its numbers.
std::string Misreading(const Kind& k, const Synthetic& s, const IsoResult& r) {
  char text[200];
  const IsoStatus wanted =
      k.expect == Expect::kOk ? IsoStatus::kOk : k.expect == Expect::kNoBeam ? IsoStatus::kNoBeam : IsoStatus::kClipped;
  if (r.status != wanted) return std::string("status ") + IsoStatusText(r.status);
  if (k.expect == Expect::kNoBeam) return "";
  if (!IsoHasShape(r.status) || !Finite(r) || !(r.major >= r.minor) || !(r.minor > 0)) return "no shape";
  const double major = r.major / s.major - 1, minor = r.minor / s.minor - 1;
  const double centre = std::hypot(r.xc - s.xc, r.yc - s.yc), angle = AngleApart(r.angle, s.angle);
  if (k.expect == Expect::kClipped) {
    // Still this beam, though the frame cuts off part of its tail: the
    // diameter across the edge reads up to a tenth small, the centre a few
    // pixels inwards.
    if (std::fabs(major) <= 0.15 && std::fabs(minor) <= 0.15 && centre <= 5.0) return "";
    std::snprintf(text, sizeof text, "clipped, but major %+.2f %%, minor %+.2f %%, centre %.2f px off", 100 * major,
                  100 * minor, centre);
    return text;
  }
  const bool turned = s.minor / s.major < kTurnedBelow;
  if (std::fabs(major) <= 0.02 && std::fabs(minor) <= 0.02 && centre <= 1.0 && (!turned || angle <= 2.0)) return "";
  std::snprintf(text, sizeof text, "major %+.2f %%, minor %+.2f %%, centre %.2f px off, angle %.2f deg off%s",
                100 * major, 100 * minor, centre, angle, turned ? "" : " (round: not asked)");
  return text;
}

std::string Describe(const Kind& k, uint32_t seed, const Synthetic& s) {
  char text[200];
  std::snprintf(text, sizeof text, "%s, seed %u: %dx%d beam %.2f x %.2f at %.2f deg, centre (%.2f, %.2f)", k.name,
                seed, s.width, s.height, s.major, s.minor, s.angle, s.xc, s.yc);
  return text;
}

// Every field of two results, exactly.
void ExpectIdentical(const IsoResult& a, const IsoResult& b, const std::string& what) {
  EXPECT_EQ(a.status, b.status) << what;
  EXPECT_EQ(a.method, b.method) << what;
  EXPECT_EQ(a.passes, b.passes) << what;
  EXPECT_EQ(a.hotPixels, b.hotPixels) << what;
  const double fa[] = {a.xc,         a.yc,    a.major, a.minor, a.angle,         a.ellipticity, a.background,
                       a.noise,      a.areaX, a.areaY, a.areaHalfAlong, a.areaHalfAcross, a.areaAngle, a.ringWidth,
                       a.saturatedPercent};
  const double fb[] = {b.xc,         b.yc,    b.major, b.minor, b.angle,         b.ellipticity, b.background,
                       b.noise,      b.areaX, b.areaY, b.areaHalfAlong, b.areaHalfAcross, b.areaAngle, b.ringWidth,
                       b.saturatedPercent};
  for (size_t i = 0; i < sizeof fa / sizeof fa[0]; ++i) EXPECT_EQ(fa[i], fb[i]) << what << ": field " << i;
}

}  // namespace

// Each kind of frame at three seeds: the robust method reads every beam
// within 2 % and a pixel, no beam where there is none, and the beam at the
// edge as clipped; it finds the hot pixels, bar one that lands on the beam
// or the frame's border, and no others. (The strict procedure misreads most
// of these frames.)
TEST(IsoRobust, SyntheticFramesReadTheirTruth) {
  IsoWorkspace work;   // reused across frame sizes, as a live loop would
  for (uint32_t seed : {1u, 2u, 3u})
    for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
      const Kind& k = kKinds[i];
      const Synthetic s = Make(k, int(i), seed);
      const IsoResult r = IsoAnalyseRobust(FrameOf(s.pixels, s.width, s.height), &work);
      EXPECT_EQ("", Misreading(k, s, r)) << Describe(k, seed, s) << "; read " << r.major << " x " << r.minor << " at "
                                         << r.angle << ", centre (" << r.xc << ", " << r.yc << ")";
      EXPECT_EQ(IsoMethod::kRobust, r.method);
      EXPECT_LE(r.hotPixels, k.hot) << Describe(k, seed, s);
      EXPECT_GE(r.hotPixels, k.hot - k.hot / 10) << Describe(k, seed, s);
    }
}

// Where the bare procedure settles on a clean beam (dark, even background,
// little noise, the beam within a third of the frame), both methods read the
// same beam: the diameters within 2.5 % of each other.
TEST(IsoRobust, OnCleanBeamsBothMethodsAgree) {
  const Kind clean = {"clean", Expect::kOk, 640, 480, {270, 370}, {200, 280}, {20, 45}, {12, 30}, false, 0, true,
                      200, {10, 10}, kNone, kNone, 0.5, 0, 0, false, kNone, kNone};
  IsoWorkspace work;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const Synthetic s = Make(clean, 100, seed);
    const IsoFrame f = FrameOf(s.pixels, s.width, s.height);
    const IsoResult strict = IsoAnalyseBy(IsoMethod::kStrict, f, &work);
    const IsoResult robust = IsoAnalyseBy(IsoMethod::kRobust, f, &work);
    ASSERT_EQ(IsoStatus::kOk, strict.status) << Describe(clean, seed, s);
    ASSERT_EQ(IsoStatus::kOk, robust.status) << Describe(clean, seed, s);
    EXPECT_NEAR(1.0, robust.major / strict.major, 0.025) << Describe(clean, seed, s);
    EXPECT_NEAR(1.0, robust.minor / strict.minor, 0.025) << Describe(clean, seed, s);
  }
}

// Frames with nothing to measure: the robust method says there is no beam.
// The strict procedure says so of flat frames; on noise alone its first
// estimate takes the pixels 3 deviations above the corners' background and
// may read them as a beam as large as the frame. A lone bright pixel is a
// hot pixel, not a beam.
TEST(IsoRobust, NothingToMeasureReadsNoBeam) {
  struct Case {
    const char* name;
    int level;      // the frame's level
    double noise;   // read noise, levels
  } cases[] = {{"dark", 0, 0}, {"grey", 20, 0}, {"saturated", 255, 0}, {"dark noise", 0, 2},
               {"noise 1.5", 20, 1.5}, {"noise 4", 60, 4}, {"bright noise", 200, 2}};
  for (const Case& c : cases) {
    Random rng(7);
    std::vector<uint32_t> f(640 * 480);
    for (uint32_t& p : f) {
      const long g = std::lround(c.level + c.noise * rng.Normal());
      p = Grey(int(g < 0 ? 0 : g > 255 ? 255 : g));
    }
    IsoWorkspace work;
    const IsoResult robust = IsoAnalyseRobust(FrameOf(f, 640, 480), &work);
    const IsoResult strict = IsoAnalyse(FrameOf(f, 640, 480), &work);
    EXPECT_EQ(IsoStatus::kNoBeam, robust.status) << c.name << ": " << IsoStatusText(robust.status);
    if (c.noise == 0) {
      EXPECT_EQ(IsoStatus::kNoBeam, strict.status) << c.name << ": " << IsoStatusText(strict.status);
    }
    EXPECT_TRUE(Finite(robust)) << c.name;
  }

  for (int background : {0, 20}) {
    std::vector<uint32_t> f(640 * 480, Grey(background));
    f[200 * 640 + 300] = Grey(200);
    IsoWorkspace work;
    const IsoResult r = IsoAnalyseRobust(FrameOf(f, 640, 480), &work);
    EXPECT_EQ(IsoStatus::kNoBeam, r.status) << "one pixel on " << background << ": " << IsoStatusText(r.status);
    EXPECT_EQ(1, r.hotPixels) << "one pixel on " << background;
  }
}

// Choosing a method by its value gives exactly that method's analysis.
TEST(IsoRobust, AnalyseByGivesTheMethodsOwnResult) {
  std::vector<uint32_t> one_pixel(640 * 480, Grey(10));
  one_pixel[100 * 640 + 100] = Grey(250);
  std::vector<uint32_t> noise(640 * 480);
  Random rng(11);
  for (uint32_t& p : noise) p = Grey(int(std::lround(30 + 2 * rng.Normal())));
  struct Case {
    std::string name;
    Synthetic s;
  };
  std::vector<Case> cases;
  for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i)
    if (kKinds[i].expect != Expect::kNoBeam) cases.push_back({kKinds[i].name, Make(kKinds[i], int(i), 4)});
  cases.push_back({"one pixel", {640, 480, one_pixel}});
  cases.push_back({"noise", {640, 480, noise}});
  cases.push_back({"empty", {0, 0, {}}});
  for (const Case& c : cases) {
    const IsoFrame f = FrameOf(c.s.pixels, c.s.width, c.s.height);
    IsoWorkspace w1, w2;
    const IsoResult strict = IsoAnalyse(f, &w1);
    ExpectIdentical(strict, IsoAnalyseBy(IsoMethod::kStrict, f, &w2), c.name + ", strict");
    EXPECT_EQ(IsoMethod::kStrict, strict.method) << c.name;
    const IsoResult robust = IsoAnalyseRobust(f, &w1);
    ExpectIdentical(robust, IsoAnalyseBy(IsoMethod::kRobust, f, &w2), c.name + ", robust");
    EXPECT_EQ(IsoMethod::kRobust, robust.method) << c.name;
  }
}

// The instruction sets sum the same exact integers: every level gives the
// same readings, with and without the correction table, on frames of any width.
TEST(IsoRobust, EveryInstructionSetReadsAlike) {
  uint8_t table[256];
  BuildGcTable(2.2, table);
  const int best = BeamSimdLevel();
  for (size_t i : {size_t(0), size_t(3), size_t(7), size_t(9), size_t(12)}) {
    Synthetic s = Make(kKinds[i], int(i), 5);
    for (const uint8_t* t : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(table)}) {
      IsoFrame f = FrameOf(s.pixels, s.width, s.height);
      f.table = t;
      IsoWorkspace w;
      BeamLimitSimdLevel(0);
      const IsoResult plain = IsoAnalyseRobust(f, &w);
      BeamLimitSimdLevel(best);
      ExpectIdentical(plain, IsoAnalyseRobust(f, &w), std::string(kKinds[i].name) + (t ? ", table" : ""));
      // A width that is no multiple of the blocks or of the SIMD groups.
      IsoFrame narrow = f;
      narrow.width = f.width - 13;
      BeamLimitSimdLevel(0);
      const IsoResult plain_narrow = IsoAnalyseRobust(narrow, &w);
      BeamLimitSimdLevel(best);
      ExpectIdentical(plain_narrow, IsoAnalyseRobust(narrow, &w), std::string(kKinds[i].name) + ", narrow");
    }
  }
}

TEST(IsoRobust, MethodNames) {
  EXPECT_STREQ("robust", IsoMethodText(IsoMethod::kRobust));
  EXPECT_STREQ("strict", IsoMethodText(IsoMethod::kStrict));
  struct {
    const char* text;
    bool known;
    IsoMethod method;
  } cases[] = {
      {"robust", true, IsoMethod::kRobust}, {"strict", true, IsoMethod::kStrict},
      {"Robust", false, {}},                {"STRICT", false, {}},
      {"", false, {}},                      {" robust", false, {}},
      {"robust ", false, {}},               {"strict\n", false, {}},
      {"rob", false, {}},                   {"robustly", false, {}},
      {nullptr, false, {}},
  };
  for (const auto& c : cases) {
    const std::string what = c.text ? std::string("\"") + c.text + "\"" : "null";
    // A refused name leaves the method as it was.
    for (IsoMethod before : {IsoMethod::kRobust, IsoMethod::kStrict}) {
      IsoMethod m = before;
      EXPECT_EQ(c.known, IsoMethodFromText(c.text, &m)) << what;
      EXPECT_EQ(c.known ? c.method : before, m) << what;
    }
  }
}
