// The profiler's readings of frames of any size: on 640 x 480 frames they are
// what the measurement loop's second pass over the same frame gives; other
// sizes follow the same rules with their own width and height.
#include "app/pure/frame_readings.h"

#include "app/pure/beam_analysis.h"
#include "tests/bench/beam_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

}  // namespace

TEST(FrameReadings, EqualTheLoopsSecondPassOnItsFrames) {
  for (int gc_on = 0; gc_on < 2; ++gc_on) {
    const auto specs = StandardBeamFrames();
    for (size_t i = 0; i < specs.size(); ++i) {
      const std::vector<uint32_t> f = MakeBeamFrame(specs[i], 77 + uint32_t(i));
      std::unique_ptr<BeamRun> run(new BeamRun);
      BeamRunReset(run.get());
      run->gcOn = gc_on;
      for (int pass = 0; pass < 2; ++pass) {
        ReferenceMeasureFrame(run.get(), f.data());
        ReferenceMeasureBands(run.get(), f.data());
      }
      const FrameReadings r = MeasureFrameReadings(f.data(), 640, 480, 640, gc_on ? run->gcTable : nullptr);
      const std::string what = specs[i].name + (gc_on ? " gc on" : "");
      EXPECT_EQ(run->max, r.max) << what;
      EXPECT_EQ(run->min, r.min) << what;
      EXPECT_EQ(run->cx, r.cx) << what;
      EXPECT_EQ(run->cy, r.cy) << what;
      EXPECT_EQ(run->dx, r.dx) << what;
      EXPECT_EQ(run->dy, r.dy) << what;
    }
  }
}

// A 100 x 60 frame (rows 101 words apart) with a 21 x 11 block of 200 on 10:
// centre of the block; band of rows cy - 7 .. cy + 7 and columns likewise;
// level (200 + 10) / 2 = 105 in luminance.
TEST(FrameReadings, OtherSizesByHand) {
  const int W = 100, H = 60, S = 101;
  std::vector<uint32_t> f(size_t(S) * H, Grey(10));
  for (int y = 20; y <= 30; ++y)
    for (int x = 40; x <= 60; ++x) f[size_t(y) * S + x] = Grey(200);
  const FrameReadings r = MeasureFrameReadings(f.data(), W, H, S, nullptr);
  EXPECT_EQ(199, r.max);   // 200 * 255 >> 8
  EXPECT_EQ(9, r.min);
  EXPECT_EQ(50, r.cx);
  EXPECT_EQ(25, r.cy);
  // Band rows 18..32 hold 11 bright rows: mean luminance (11 * 199 + 4 * 9) / 15 = 148 >= 104 at x 40..60.
  EXPECT_EQ(20, r.dx);
  EXPECT_EQ(10, r.dy);
}

TEST(FrameReadings, FallbacksUseTheFramesOwnMiddle) {
  struct {
    int width, height;
    int cx, cy, dx, dy;
  } cases[] = {
      {100, 60, 50, 30, 99, 59},   // uniform: no pixel above the threshold; every band sum at the level
      {7, 5, 3, 2, 6, 4},          // smaller than a band: the lines it has
      {1, 1, 0, 0, 0, 0},          // one pixel: widths 0 fall back to 1 / 2 = 0
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> f(size_t(c.width) * c.height, Grey(128));
    const FrameReadings r = MeasureFrameReadings(f.data(), c.width, c.height, c.width, nullptr);
    EXPECT_EQ(127, r.max);
    EXPECT_EQ(127, r.min);
    EXPECT_EQ(c.cx, r.cx) << c.width << " x " << c.height;
    EXPECT_EQ(c.cy, r.cy) << c.width << " x " << c.height;
    EXPECT_EQ(c.dx, r.dx) << c.width << " x " << c.height;
    EXPECT_EQ(c.dy, r.dy) << c.width << " x " << c.height;
  }
  // A single bright column in a dark frame: its width is 0, which falls back to width / 2.
  std::vector<uint32_t> f(80 * 40, Grey(0));
  for (int y = 0; y < 40; ++y) f[size_t(y) * 80 + 33] = Grey(255);
  const FrameReadings r = MeasureFrameReadings(f.data(), 80, 40, 80, nullptr);
  EXPECT_EQ(33, r.cx);
  EXPECT_EQ(40, r.dx);
  EXPECT_EQ(39, r.dy);
}
