// Text of the measurement files.
#include "app/pure/beam_files.h"

#include <gtest/gtest.h>

#include <memory>

TEST(BeamFiles, BaseNameIsFourteenDigits) {
  EXPECT_EQ(MeasurementBaseName(2026, 3, 7, 9, 5, 1), "20260307090501");
  EXPECT_EQ(MeasurementBaseName(1999, 12, 31, 23, 59, 59), "19991231235959");
}

TEST(BeamFiles, ReadingsInFourLines) {
  std::unique_ptr<BeamRun> run(new BeamRun);
  BeamRunReset(run.get());
  run->max = 254;
  run->min = 3;
  run->cx = 320;
  run->cy = 240;
  run->dx = 61;
  run->dy = 7;
  EXPECT_EQ(ReadingsFileText(*run), "gc off\nmax: 254, min:   3\n px: 320,  py: 240\n dx:  61,  dy:   7\n");
  run->gcOn = 1;
  run->dx = 639;
  EXPECT_EQ(ReadingsFileText(*run), "gc on\nmax: 254, min:   3\n px: 320,  py: 240\n dx: 639,  dy:   7\n");
}

TEST(BeamFiles, ProfileLinesFromTheImageCentre) {
  uint32_t profile[640];
  for (int i = 0; i < 640; ++i) profile[i] = i == 0 ? 975375u : uint32_t(i);
  std::string x = ProfileFileText(profile, 640, 320);
  EXPECT_EQ(x.substr(0, 14), "-320 975375\n-3");
  EXPECT_NE(x.find("\n   0 320\n"), std::string::npos);
  EXPECT_EQ(x.substr(x.size() - 9), " 319 639\n");
  size_t lines = 0;
  for (char c : x) lines += c == '\n';
  EXPECT_EQ(lines, 640u);
  std::string y = ProfileFileText(profile, 480, 240);
  EXPECT_EQ(y.substr(0, 12), "-240 975375\n");
  EXPECT_EQ(y.substr(y.size() - 9), " 239 479\n");
  // A black band: every line holds 0.
  uint32_t black[480] = {};
  std::string b = ProfileFileText(black, 480, 240);
  EXPECT_EQ(b.substr(0, 14), "-240 0\n-239 0\n");
}
