#include "app/pure/camera_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A run as the loop sees it: at each time (ms) either a frame comes or a pass
// finds none. What the watch says along the way, in order.
struct Step {
  uint32_t ms;
  bool frame;
};

std::string Said(uint32_t start, const std::vector<Step>& steps) {
  CameraWatch w;
  CameraWatchStart(&w, start);
  std::string out;
  for (const Step& s : steps) {
    const char* line = s.frame ? CameraWatchFrame(&w, s.ms) : CameraWatchQuiet(&w, s.ms);
    if (line) out += line;
  }
  return out;
}

const char kStalled[] = "camera: no frames for 2 s\n";
const char kAgain[] = "camera: frames again\n";

TEST(CameraWatch, SaysStallsAndRecoveriesOncePerEvent) {
  struct Case {
    const char* name;
    uint32_t start;
    std::vector<Step> steps;
    std::string said;
  } cases[] = {
      {"frames every 33 ms", 0, {{33, true}, {50, false}, {66, true}, {99, true}, {1999, false}}, ""},
      {"quiet for just under 2 s", 1000, {{2999, false}}, ""},
      {"quiet for 2 s after the open", 1000, {{3000, false}, {3100, false}, {9000, false}}, kStalled},
      {"quiet 2 s after the last frame", 0, {{500, true}, {2499, false}, {2500, false}}, kStalled},
      {"stall, then frames", 0, {{2000, false}, {4000, false}, {4100, true}, {4133, true}},
       std::string(kStalled) + kAgain},
      {"two stalls", 0, {{2100, false}, {2200, true}, {4199, false}, {4200, false}, {4300, true}},
       std::string(kStalled) + kAgain + kStalled + kAgain},
      {"tick count wrapping", 0xFFFFFF00u, {{0xFFFFFFF0u, true}, {1983, false}, {1984, false}, {1990, true}},
       std::string(kStalled) + kAgain},
  };
  for (const Case& c : cases) EXPECT_EQ(Said(c.start, c.steps), c.said) << c.name;
}

TEST(CameraWatch, WrongLengthIsSaidOncePerRun) {
  CameraWatch w;
  CameraWatchStart(&w, 0);
  EXPECT_TRUE(CameraWatchWrongLength(&w));
  EXPECT_FALSE(CameraWatchWrongLength(&w));
  EXPECT_FALSE(CameraWatchWrongLength(&w));
  CameraWatchStart(&w, 50);  // the next Start
  EXPECT_TRUE(CameraWatchWrongLength(&w));
}

TEST(CameraWatch, WaitsUntilTheStallIsDueAndNeverLongerThanTheCap) {
  struct Case {
    uint32_t lastFrame, now, cap, wait;
  } cases[] = {
      {0, 0, 250, 250},  {0, 1800, 250, 200}, {0, 1999, 250, 1},  {0, 2000, 250, 0},
      {0, 5000, 250, 0}, {0, 10, 5000, 1990}, {0xFFFFFF00u, 0x100, 5000, 1488},
  };
  for (const Case& c : cases) {
    CameraWatch w;
    CameraWatchStart(&w, c.lastFrame);
    EXPECT_EQ(CameraWatchWaitMs(w, c.now, c.cap), c.wait) << c.now;
  }
  // Once the stall is said, the loop only looks again at the cap.
  CameraWatch w;
  CameraWatchStart(&w, 0);
  ASSERT_NE(CameraWatchQuiet(&w, 2000), nullptr);
  EXPECT_EQ(CameraWatchWaitMs(w, 2100, 250), 250u);
}

}  // namespace
