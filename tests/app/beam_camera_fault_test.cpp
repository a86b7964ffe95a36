// The measurement loop with a misbehaving simulated camera: each fault gives
// exactly its console lines, once per event, and the program stays usable:
// frames come back after a stall, and a lost camera can be started again.
#include "core/platform.h"

#include "app/beam_app.h"
#include "capture/capture.h"
#include "capture/capture_private.h"
#include "core/vornix_core.h"
#include "support/beam_run.h"
#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Pass {
  DWORD tick;
  int cx, cy;
  uint32_t pixel;  // one pixel of the frame, which the read noise changes every frame
};
std::vector<Pass> g_passes;
// Stops the run this many analysed frames after the first gap of over 2 s (0: never).
int g_frames_after_gap = 0;

void Observe(const BeamRun& state, const uint32_t* frame) {
  const DWORD now = GetTickCount();
  g_passes.push_back(Pass{now, state.cx, state.cy, frame[100 * 640 + 100]});
  if (g_frames_after_gap <= 0) return;
  for (size_t i = 1; i < g_passes.size(); i++) {
    if (g_passes[i].tick - g_passes[i - 1].tick > 2000) {
      if (g_passes.size() - i >= size_t(g_frames_after_gap)) vnx_stop_request.store(1);
      break;
    }
  }
}

void CALLBACK StopTheRun(HWND, UINT, UINT_PTR, DWORD) { vnx_stop_request.store(1); }

// A run of the main function with the fault, stopped after `frames` analysed
// frames or by the deadline (ms), whichever comes first. Answers the console
// lines after the opening ones (gamma and exposure).
std::string RunWithFault(const char* fault, int frames, UINT deadline) {
  if (fault) {
    EXPECT_EQ(vgr_SetCameraFault(fault), 0) << fault;
  }
  g_passes.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, deadline, StopTheRun);
  const std::string console = RunMain(frames, Observe);
  KillTimer(nullptr, timer);
  vgr_camera_fault = CameraFault{kCameraFaultNone, 0.0, 0.0, 0, 0};
  g_frames_after_gap = 0;
  const size_t exposure = console.find("\nexposure: ");
  if (exposure == std::string::npos) return "(no opening lines) " + console;
  return console.substr(console.find('\n', exposure + 1) + 1);
}

class CameraFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpProfilerOnSimulatedCamera(); }
  void SetUp() override { vgr_sim_fault.store(kSimNoFault); }
};

}  // namespace

TEST_F(CameraFaults, AStallIsSaidOnceAndFramesComeAgain) {
  // The open takes about 3 s of the 5 s the camera delivers; then it is quiet for 3 s.
  g_frames_after_gap = 15;
  const std::string said = RunWithFault("stall:5:3", 0, 20000);
  EXPECT_EQ(said, "camera: no frames for 2 s\ncamera: frames again\nstopped\n");
  // Frames before the stall and after it, and the readings move again.
  size_t gap = 0;
  for (size_t i = 1; i < g_passes.size(); i++)
    if (g_passes[i].tick - g_passes[i - 1].tick > 2000) gap = i;
  ASSERT_GT(gap, 0u) << g_passes.size() << " passes, none after a gap";
  EXPECT_GE(g_passes.size() - gap, 15u);
  int changed = 0;
  for (size_t i = gap + 1; i < g_passes.size(); i++) changed += g_passes[i].pixel != g_passes[i - 1].pixel;
  EXPECT_GT(changed, 5) << "the frames after the stall stand still";
  EXPECT_TRUE(g_passes.back().cx != g_passes[gap - 1].cx || g_passes.back().cy != g_passes[gap - 1].cy)
      << "the centre did not move over the stall";
}

TEST_F(CameraFaults, FramesOfAnotherSizeAreSaidOncePerRunAndSkipped) {
  struct Case {
    const char* fault;
    const char* said;
  } cases[] = {
      {"size:320x240", "camera: frame of 307200 bytes, expected 1228800\nstopped\n"},
      {"size:800x600", "camera: frame of 1920000 bytes, expected 1228800\nstopped\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunWithFault(c.fault, 0, 4500), c.said) << c.fault;
    EXPECT_TRUE(g_passes.empty()) << c.fault;
  }
}

TEST_F(CameraFaults, ALostCameraStopsTheRunAndStartWorksAgain) {
  const std::string said = RunWithFault("lost:4", 0, 15000);
  EXPECT_EQ(said, "camera: device lost\nstopped\n");
  EXPECT_FALSE(g_passes.empty()) << "frames before the loss";
  EXPECT_EQ(captureSlots[0].running.load(), 0);
  EXPECT_EQ(vgr_sim_filters_alive.load(), 0);
  // Start again: the camera opens anew and delivers.
  EXPECT_EQ(RunWithFault(nullptr, 5, 15000), "stopped\n");
  EXPECT_EQ(g_passes.size(), 5u);
}

TEST_F(CameraFaults, FramesThatAllCarryTimeZeroAreEachAnalysed) {
  EXPECT_EQ(RunWithFault("zero-time", 20, 10000), "stopped\n");
  ASSERT_EQ(g_passes.size(), 20u);
  int changed = 0;
  for (size_t i = 1; i < g_passes.size(); i++) changed += g_passes[i].pixel != g_passes[i - 1].pixel;
  EXPECT_GT(changed, 10) << "the same frame analysed again";
}
