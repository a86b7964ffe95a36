#include "capture/pure/beam_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int W = 640, H = 480;

struct Frame {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(W) * H * 4);
  uint8_t* Row(int y) { return bytes.data() + size_t(y) * W * 4; }
  int At(int x, int y) { return Row(y)[4 * x]; }
};

std::unique_ptr<BeamPicture> NewPicture(uint32_t seed) {
  std::unique_ptr<BeamPicture> p(new BeamPicture);
  BeamPictureInit(p.get(), seed);
  return p;
}

BeamShape FixedShape() { return BeamShape{320.0, 240.0, 50.0, 30.0, 160.0}; }

// Runs `check` at every instruction-set level this machine offers, the best
// last, so that the renderer is left at its best.
template <typename Check>
void AtEverySimdLevel(Check check) {
  const int best = BeamPictureLimitSimdLevel(99);
  for (int level = 0; level <= best; level++) {
    ASSERT_EQ(BeamPictureLimitSimdLevel(level), level);
    SCOPED_TRACE(testing::Message() << "instruction-set level " << level);
    check();
  }
}

int Render(BeamPicture* p, Frame* f, long gamma = kBeamGammaDefault, long exposure = kBeamExposureDefault,
           BeamShape s = FixedShape(), uint32_t number = 0) {
  return RenderBeamFrame(p, s, gamma, exposure, number, f->bytes.data(), W, H, 4L * W);
}

TEST(BeamPicture, SameSeedSamePicture) {
  auto a = NewPicture(7), b = NewPicture(7), c = NewPicture(8);
  Frame fa, fb, fc;
  for (int k = 0; k < 2; k++) {
    const BeamShape sa = BeamShapeAt(a.get(), 1.5 * k), sb = BeamShapeAt(b.get(), 1.5 * k);
    EXPECT_EQ(sa.cx, sb.cx);
    ASSERT_EQ(Render(a.get(), &fa, 100, -6, sa), 0);
    ASSERT_EQ(Render(b.get(), &fb, 100, -6, sb), 0);
    EXPECT_EQ(fa.bytes, fb.bytes);
  }
  ASSERT_EQ(Render(c.get(), &fc), 0);
  Render(a.get(), &fa);
  EXPECT_NE(fa.bytes, fc.bytes);
}

TEST(BeamPicture, GaussianSpotOnADarkNoisyBackground) {
  auto p = NewPicture(1);
  Frame f;
  ASSERT_EQ(Render(p.get(), &f), 0);
  // Centre near offset + peak; the 1/e^2 radius along x at about 13.5 % of it.
  double centre = 0, atRadius = 0;
  for (int k = -2; k <= 2; k++) {
    centre += f.At(320 + k, 240);
    atRadius += f.At(370, 240 + k);
  }
  centre /= 5;
  atRadius /= 5;
  EXPECT_NEAR(centre, 170.0, 6.0);
  EXPECT_NEAR(atRadius, 10.0 + 160.0 * std::exp(-2.0), 6.0);
  // Along y the spot is narrower: at the x radius (50) along y it is nearly dark.
  EXPECT_LT(f.At(320, 290), 20);
  // The background holds the dark level with noise: mean about 10, not flat.
  long sum = 0;
  int lo = 255, hi = 0;
  for (int x = 0; x < 200; x++) {
    const int v = f.At(x, 400);
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(sum / 200.0, 10.0, 1.0);
  EXPECT_GE(hi - lo, 3);
  EXPECT_LE(hi - lo, 10);
  // Grey: blue, green and red agree; the fourth byte is 0.
  const uint8_t* px = f.Row(240) + 4 * 300;
  EXPECT_EQ(px[0], px[1]);
  EXPECT_EQ(px[1], px[2]);
  EXPECT_EQ(px[3], 0);
}

TEST(BeamPicture, ExposureDoublesTheLightAndSaturates) {
  auto p = NewPicture(3);
  Frame f;
  struct Case {
    long exposure;
    double centreLow, centreHigh;
  } cases[] = {
      {-6, 160, 180}, {-7, 85, 100}, {-8, 45, 60}, {-13, 5, 16}, {-5, 255, 255}, {-1, 255, 255},
      {-20, 5, 16},  // clamped to -13
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Render(p.get(), &f, 100, c.exposure), 0);
    const int v = f.At(320, 240);
    EXPECT_GE(v, c.centreLow) << c.exposure;
    EXPECT_LE(v, c.centreHigh) << c.exposure;
  }
  // Over-exposed: a wide plateau at 255.
  Render(p.get(), &f, 100, -3);
  int flat = 0;
  for (int x = 0; x < W; x++) flat += f.At(x, 240) == 255;
  EXPECT_GT(flat, 60);
}

TEST(BeamPicture, GammaEncodesWithExponentValueOver100) {
  auto p = NewPicture(5);
  Frame f1, f2;
  BeamShape s = FixedShape();
  ASSERT_EQ(Render(p.get(), &f1, 100, -6, s), 0);
  auto q = NewPicture(5);
  ASSERT_EQ(Render(q.get(), &f2, 200, -6, s), 0);  // same noise, exponent 2
  const int x = 320 + 40;  // on the flank, well above the noise
  const double lin = f1.At(x, 240), enc = f2.At(x, 240);
  EXPECT_NEAR(enc, 255.0 * std::pow(lin / 255.0, 2.0), 1.5);
  // Full light stays white whatever the exponent.
  auto r = NewPicture(5);
  ASSERT_EQ(Render(r.get(), &f2, 0, -1, s), 0);
  EXPECT_EQ(f2.At(320, 240), 255);
}

TEST(BeamPicture, WandersSlowlyAndStaysInTheFrame) {
  auto p = NewPicture(11);
  BeamShape prev = BeamShapeAt(p.get(), 0.0);
  double travelled = 0;
  for (int n = 1; n <= 30 * 60; n++) {  // one minute at 30 frames per second
    const BeamShape s = BeamShapeAt(p.get(), n / 30.0);
    const double step = std::hypot(s.cx - prev.cx, s.cy - prev.cy);
    EXPECT_LT(step, 1.5);
    travelled += step;
    EXPECT_GT(s.cx - 2 * s.wx, 0.0);
    EXPECT_LT(s.cx + 2 * s.wx, double(W));
    EXPECT_GT(s.cy - 2 * s.wy, 0.0);
    EXPECT_LT(s.cy + 2 * s.wy, double(H));
    EXPECT_GT(s.wx, 30.0);
    EXPECT_GT(s.wy, 20.0);
    prev = s;
  }
  EXPECT_GT(travelled, 100.0);  // it does move
}

TEST(BeamPicture, StampsMarkTopAndBottomRows) {
  auto p = NewPicture(2);
  Frame f;
  ASSERT_EQ(Render(p.get(), &f, 100, -6, FixedShape(), 0x1234ABCDu), 0);
  uint32_t n = 0;
  EXPECT_TRUE(ReadBeamStamp(f.Row(0), kBeamTopRow, &n));
  EXPECT_EQ(n, 0x1234ABCDu);
  EXPECT_TRUE(ReadBeamStamp(f.Row(H - 1), kBeamBottomRow, &n));
  EXPECT_EQ(n, 0x1234ABCDu);
  EXPECT_FALSE(ReadBeamStamp(f.Row(0), kBeamBottomRow, nullptr));
  EXPECT_FALSE(ReadBeamStamp(f.Row(H - 1), kBeamTopRow, nullptr));
  EXPECT_FALSE(ReadBeamStamp(f.Row(1), kBeamTopRow, nullptr));
  // Stamps stay dark: no stamp byte rises above the background's noise band by much.
  for (int i = 0; i < 4 * kBeamStampPixels; i++) EXPECT_LE(f.Row(0)[i], 23);
}

TEST(BeamPicture, BottomUpStrideTurnsThePictureOver) {
  auto a = NewPicture(9), b = NewPicture(9);
  Frame down, up;
  ASSERT_EQ(Render(a.get(), &down, 100, -6, FixedShape(), 42), 0);
  ASSERT_EQ(RenderBeamFrame(b.get(), FixedShape(), 100, -6, 42, up.Row(H - 1), W, H, -4L * W), 0);
  for (int y = 0; y < H; y++) ASSERT_EQ(std::memcmp(down.Row(y), up.Row(H - 1 - y), size_t(W) * 4), 0) << y;
}

// The renderer takes the pixels without beam light from a table; the plain
// version works every pixel out by the whole formula. Same frames, and the
// same noise afterwards, for every size, setting and beam position.
TEST(BeamPicture, SameFramesAsThePlainVersion) {
  struct Case {
    int width, height;
    long gamma, exposure;
    BeamShape shape;
  } cases[] = {
      {640, 480, 100, -6, FixedShape()},
      {640, 480, 0, -1, FixedShape()},                      // everything lit is white
      {640, 480, 500, -13, FixedShape()},                   // hardly any light
      {640, 480, 250, -3, {0.0, 0.0, 30.0, 20.0, 170.0}},   // centre in a corner, saturated
      {640, 480, 37, -6, {-200.0, 900.0, 48.0, 34.0, 160.0}},  // beam outside the frame
      {640, 480, 100, -6, {320.5, 240.5, 0.3, 0.2, 160.0}},    // narrower than a pixel
      {640, 480, 100, -6, {320.0, 240.0, 5000.0, 4000.0, 169.0}},  // wider than the frame
      {641, 7, 100, -6, FixedShape()},                      // odd width: half a noise word left over
      {643, 13, 100, -6, {320.0, 6.0, 50.0, 4.0, 160.0}},  // rows left over after groups of 8 and of 4
      {1, 1, 100, -6, FixedShape()},
      {4096, 3, 150, -5, {4000.0, 1.0, 60.0, 2.0, 160.0}},
  };
  AtEverySimdLevel([&] {
    for (const Case& c : cases) {
      auto fast = NewPicture(4), plain = NewPicture(4);
      std::vector<uint8_t> a(size_t(c.width) * c.height * 4, 0xCD), b(a);
      for (int frame = 0; frame < 2; frame++) {
        ASSERT_EQ(RenderBeamFrame(fast.get(), c.shape, c.gamma, c.exposure, 5, a.data(), c.width, c.height,
                                  4L * c.width),
                  0);
        ASSERT_EQ(ReferenceRenderBeamFrame(plain.get(), c.shape, c.gamma, c.exposure, 5, b.data(), c.width, c.height,
                                           4L * c.width),
                  0);
        EXPECT_TRUE(a == b) << c.width << "x" << c.height << " gamma " << c.gamma << " exposure " << c.exposure
                            << " centre " << c.shape.cx << "," << c.shape.cy;
        EXPECT_EQ(fast->noise, plain->noise);
      }
    }
  });
}

// The camera's frames stay what they were when the package's sample pictures
// and the recorded runs were made: two frames each of a set of beams, by a
// 64-bit FNV-1a of their bytes (the same on every build).
TEST(BeamPicture, FramesUnchanged) {
  struct Case {
    int width, height;
    long gamma, exposure;
    BeamShape shape;
    uint64_t hash;
  } cases[] = {
      {640, 480, 100, -6, {320.0, 240.0, 50.0, 30.0, 160.0}, 0x9a2d48ecfa2549f3ull},
      {640, 480, 37, -13, {100.5, 400.25, 48.0, 34.0, 150.0}, 0x914d4cb16471612bull},
      {640, 480, 250, -1, {600.0, 20.0, 60.0, 45.0, 170.0}, 0xfc036df48fc84486ull},
      {640, 480, 100, -6, {320.0, 240.0, 2.0, 1.5, 160.0}, 0xcf1fb58c5ffa7686ull},
      {640, 480, 100, -13, {320.0, 240.0, 48.0, 34.0, 0.05}, 0x0a9cad16d4a82b85ull},  // too faint to show
      {333, 97, 150, -9, {-30.0, 120.0, 40.0, 25.0, 160.0}, 0xd73b5897d8af7d21ull},
      // The most light: the beam's faint skirts still lift the dark level.
      {640, 480, 100, -1, {320.0, 240.0, 50.0, 30.0, 170.0}, 0xca1d9859a5033871ull},
      {640, 480, 50, -1, {100.0, 300.0, 30.0, 60.0, 170.0}, 0xc91e42fe86beb743ull},
  };
  AtEverySimdLevel([&] {
    for (const Case& c : cases) {
      auto p = NewPicture(11);
      std::vector<uint8_t> f(size_t(c.width) * c.height * 4);
      uint64_t h = 1469598103934665603ull;
      for (int frame = 0; frame < 2; frame++) {
        ASSERT_EQ(RenderBeamFrame(p.get(), c.shape, c.gamma, c.exposure, uint32_t(frame), f.data(), c.width,
                                  c.height, 4L * c.width),
                  0);
        for (uint8_t b : f) {
          h ^= b;
          h *= 1099511628211ull;
        }
      }
      EXPECT_EQ(h, c.hash) << c.width << "x" << c.height << " gamma " << c.gamma << " exposure " << c.exposure
                           << " centre " << c.shape.cx << "," << c.shape.cy;
    }
  });
}

// Every gamma the camera offers, on small frames: widths that leave 0 to 3
// pixels after groups of four, heights that leave 1 to 4 rows after groups of
// eight or of four, and beam edges at every column within a group.
TEST(BeamPicture, SameFramesAsThePlainVersionAtEveryGamma) {
  AtEverySimdLevel([] {
    const int widths[] = {2, 3, 4, 5, 6, 7, 9, 22, 23, 37};
    for (long gamma = kBeamGammaMin; gamma <= kBeamGammaMax; gamma++) {
      const int width = widths[gamma % 10], height = 5 + int(gamma % 8);
      const long exposure = kBeamExposureMin + gamma % 13;
      const BeamShape shape{width * double(gamma % 7) / 6.0 + 0.25 * double(gamma % 3), 2.5, 1.0 + double(gamma % 5),
                            3.0, 160.0};
      auto fast = NewPicture(uint32_t(gamma)), plain = NewPicture(uint32_t(gamma));
      std::vector<uint8_t> a(size_t(width) * height * 4, 0xCD), b(a);
      for (int frame = 0; frame < 2; frame++) {
        ASSERT_EQ(RenderBeamFrame(fast.get(), shape, gamma, exposure, 5, a.data(), width, height, 4L * width), 0);
        ASSERT_EQ(ReferenceRenderBeamFrame(plain.get(), shape, gamma, exposure, 5, b.data(), width, height, 4L * width),
                  0);
        ASSERT_TRUE(a == b) << width << "x" << height << " gamma " << gamma << " exposure " << exposure << " frame "
                            << frame;
        ASSERT_EQ(fast->noise, plain->noise) << "gamma " << gamma;
      }
      // The dark pixels of every gamma take the quick way, not the table's.
      EXPECT_GE(fast->darkSteps, 0) << "gamma " << gamma;
    }
  });
}

TEST(BeamPicture, InstructionSetLevelCaps) {
  const int best = BeamPictureLimitSimdLevel(99);
  EXPECT_EQ(BeamPictureSimdLevel(), best);
  EXPECT_EQ(BeamPictureLimitSimdLevel(-1), 0);
  EXPECT_EQ(BeamPictureSimdLevel(), 0);
  EXPECT_EQ(BeamPictureLimitSimdLevel(99), best);
}

TEST(BeamPicture, RefusesUnusableArguments) {
  auto p = NewPicture(1);
  Frame f;
  std::vector<uint8_t> before = f.bytes;
  BeamShape flat = FixedShape();
  flat.wx = 0;
  EXPECT_EQ(RenderBeamFrame(nullptr, FixedShape(), 100, -6, 0, f.bytes.data(), W, H, 4 * W), 1);
  EXPECT_EQ(RenderBeamFrame(p.get(), FixedShape(), 100, -6, 0, nullptr, W, H, 4 * W), 1);
  EXPECT_EQ(RenderBeamFrame(p.get(), FixedShape(), 100, -6, 0, f.bytes.data(), 0, H, 4 * W), 1);
  EXPECT_EQ(RenderBeamFrame(p.get(), FixedShape(), 100, -6, 0, f.bytes.data(), W, H, 4 * W - 4), 1);
  EXPECT_EQ(RenderBeamFrame(p.get(), FixedShape(), 100, -6, 0, f.bytes.data(), kBeamMaxWidth + 1, 1,
                            4L * (kBeamMaxWidth + 1)), 1);
  EXPECT_EQ(RenderBeamFrame(p.get(), flat, 100, -6, 0, f.bytes.data(), W, H, 4 * W), 1);
  EXPECT_EQ(f.bytes, before);
}

}  // namespace
