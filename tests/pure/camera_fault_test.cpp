#include "capture/pure/camera_fault.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CameraFault, AcceptedKinds) {
  struct Case {
    const char* text;
    CameraFault want;
  } cases[] = {
      {"stall:5:3", {kCameraFaultStall, 5.0, 3.0, 0, 0}},
      {"stall:0:0.5", {kCameraFaultStall, 0.0, 0.5, 0, 0}},
      {"stall:2.25:10", {kCameraFaultStall, 2.25, 10.0, 0, 0}},
      {"size:320x240", {kCameraFaultSize, 0.0, 0.0, 320, 240}},
      {"size:1x4096", {kCameraFaultSize, 0.0, 0.0, 1, 4096}},
      {"size:640x480", {kCameraFaultSize, 0.0, 0.0, 640, 480}},
      {"lost:4", {kCameraFaultLost, 4.0, 0.0, 0, 0}},
      {"lost:0.1", {kCameraFaultLost, 0.1, 0.0, 0, 0}},
      {"lost:1000000", {kCameraFaultLost, 1.0e6, 0.0, 0, 0}},
      {"zero-time", {kCameraFaultZeroTime, 0.0, 0.0, 0, 0}},
  };
  for (const Case& c : cases) {
    CameraFault f{};
    ASSERT_TRUE(ParseCameraFault(c.text, &f)) << c.text;
    EXPECT_EQ(f.kind, c.want.kind) << c.text;
    EXPECT_DOUBLE_EQ(f.after, c.want.after) << c.text;
    EXPECT_DOUBLE_EQ(f.length, c.want.length) << c.text;
    EXPECT_EQ(f.width, c.want.width) << c.text;
    EXPECT_EQ(f.height, c.want.height) << c.text;
  }
}

TEST(CameraFault, AnythingElseIsRefusedAndChangesNothing) {
  const char* bad[] = {
      "",           "stall",       "stall:",        "stall:5",    "stall:5:",     "stall::3",      "stall:5:3:1",
      "stall:-1:2", "stall:1e3:2", "stall:.5:2",    "stall:5.:2", "stall: 5:3",   "STALL:5:3",     "size:",
      "size:320",   "size:320x",   "size:x240",     "size:0x240", "size:320x0",   "size:4097x480", "size:640X480",
      "size:-640x480", "size:640x480x4", "lost",    "lost:",      "lost:a",       "lost:1000001",  "lost:4s",
      "zero-time:1", "zero",       "zerotime",      "nan",        "lost:99999999999999999999",     " zero-time",
  };
  for (const char* text : bad) {
    CameraFault f{kCameraFaultSize, 7.0, 8.0, 9, 10};
    EXPECT_FALSE(ParseCameraFault(text, &f)) << '"' << text << '"';
    EXPECT_EQ(f.kind, kCameraFaultSize) << text;
    EXPECT_EQ(f.width, 9) << text;
  }
  CameraFault f{};
  EXPECT_FALSE(ParseCameraFault(nullptr, &f));
  EXPECT_FALSE(ParseCameraFault("zero-time", nullptr));
}

TEST(CameraFault, TheMessageNamesEveryKind) {
  for (const char* kind : {"stall:S:D", "size:WxH", "lost:S", "zero-time"})
    EXPECT_NE(std::strstr(kCameraFaultKinds, kind), nullptr) << kind;
}

}  // namespace
