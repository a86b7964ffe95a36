// The loop's frame hand-over against capture slot 0 filled by the test: new
// and repeated sample times, frames of the wrong length, an image 0 of the
// wrong size, a frame being written, and a writer thread rewriting the frame
// all the time: a measured frame is always one whole frame.
#include "core/platform.h"

#include "app/beam_app.h"
#include "capture/capture.h"
#include "image/image.h"
#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

class HandOver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    VnxTestInit();
    ASSERT_EQ(VNX_CreateImage(0, "beam cross-section", 0, 0, 640, 480, 100), 0);
  }
  void SetUp() override {
    buffer_.assign(640 * 480, Grey(50));
    CaptureSlot& s = captureSlots[0];
    s.frameBuffer = reinterpret_cast<uint8_t*>(buffer_.data());
    s.bufferBytes = int32_t(kFrameBytes);
    s.frameBytes.store(int32_t(kFrameBytes));
    s.sampleTime.store(1.0);
    s.frameSequence.store(2);
    s.running.store(1);
    run_.reset(new BeamRun);
    BeamRunReset(run_.get());
    std::fill(vnx_pixels32[0], vnx_pixels32[0] + 640 * 480, 0x00ABCDEFu);
  }
  void TearDown() override {
    CaptureSlot& s = captureSlots[0];
    s.running.store(0);
    s.frameBuffer = nullptr;
    s.frameBytes.store(0);
    s.sampleTime.store(0.0);
  }
  bool Image0Is(uint32_t word) {
    for (int i = 0; i < 640 * 480; ++i)
      if (vnx_pixels32[0][i] != word) return false;
    return true;
  }
  std::vector<uint32_t> buffer_;
  std::unique_ptr<BeamRun> run_;
};

}  // namespace

TEST_F(HandOver, NewFrameIsCopiedAndMeasuredOnce) {
  double last = 0.0;
  std::unique_ptr<BeamRun> before(new BeamRun);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, before.get()), FrameHandOver::kMeasured);
  EXPECT_EQ(last, 1.0);
  EXPECT_TRUE(Image0Is(Grey(50)));
  EXPECT_EQ(run_->max, 49);
  EXPECT_EQ(run_->centreValid, 1);
  EXPECT_EQ(before->centreValid, 0);
  // The same sample time again: nothing new, image 0 keeps what was drawn on it.
  vnx_pixels32[0][5] = 0x00007F7F;
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kNothing);
  EXPECT_EQ(vnx_pixels32[0][5], 0x00007F7Fu);
  // A new time: the next frame.
  std::fill(buffer_.begin(), buffer_.end(), Grey(90));
  captureSlots[0].sampleTime.store(2.0);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kMeasured);
  EXPECT_EQ(last, 2.0);
  EXPECT_TRUE(Image0Is(Grey(90)));
  EXPECT_EQ(run_->max, 89);
}

TEST_F(HandOver, FramesOfAnotherLengthAreSkipped) {
  for (int32_t bytes : {int32_t(kFrameBytes) - 4, int32_t(kFrameBytes) + 2560, 320 * 240 * 4, 1}) {
    double last = 0.0;
    captureSlots[0].frameBytes.store(bytes);
    EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kSkipped) << bytes;
    EXPECT_EQ(last, 1.0) << "the skipped frame's time is taken";
    EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kNothing) << bytes;
    EXPECT_TRUE(Image0Is(0x00ABCDEF)) << bytes;
    EXPECT_EQ(run_->centreValid, 0);
  }
}

TEST_F(HandOver, NothingWhileTheSlotIsClosedOrAFrameIsBeingWritten) {
  double last = 0.0;
  captureSlots[0].running.store(0);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kNothing);
  captureSlots[0].running.store(1);
  captureSlots[0].frameSequence.store(3);   // odd: the callback is writing
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kNothing);
  EXPECT_EQ(last, 0.0);
  EXPECT_TRUE(Image0Is(0x00ABCDEF));
  EXPECT_EQ(run_->centreValid, 0);
  captureSlots[0].frameSequence.store(4);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kMeasured);
}

TEST_F(HandOver, AnImage0OfAnotherSizeIsNeverWritten) {
  ASSERT_EQ(VNX_DestroyImage(0), 0);
  ASSERT_EQ(VNX_CreateImage(0, "beam cross-section", 0, 0, 320, 240, 100), 0);
  std::fill(vnx_pixels32[0], vnx_pixels32[0] + 320 * 240, 0x00123456u);
  double last = 0.0;
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), &last, nullptr), FrameHandOver::kSkipped);
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(vnx_pixels32[0][i], 0x00123456u) << i;
  ASSERT_EQ(VNX_DestroyImage(0), 0);
  ASSERT_EQ(VNX_CreateImage(0, "beam cross-section", 0, 0, 640, 480, 100), 0);
}

TEST_F(HandOver, AWriterRewritingTheFrameNeverYieldsATornOne) {
  // The writer follows the callback's order: sequence odd, rows, time, sequence even.
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    CaptureSlot& s = captureSlots[0];
    for (int v = 1; !stop.load(); v = v % 250 + 1) {
      uint32_t seq = s.frameSequence.load();
      s.frameSequence.store(seq + 1);
      for (int i = 0; i < 640 * 480; ++i) buffer_[i] = Grey(v);
      s.sampleTime.store(double(v) + 1000.0 * written.load());
      s.frameSequence.store(seq + 2);
      // Bursts of frames and short gaps, so that reads both overlap writes
      // and fall between them.
      if (++written % 3 == 0) Sleep(1);
    }
  });
  int measured = 0, nothing = 0;
  double last = 0.0;
  DWORD start = GetTickCount();
  std::unique_ptr<BeamRun> kept_run(new BeamRun);
  while (measured < 300 && GetTickCount() - start < 3000) {
    *kept_run = *run_;
    const BeamRun& kept = *kept_run;
    FrameHandOver r = TakeAndMeasureFrame(run_.get(), &last, nullptr);
    if (r == FrameHandOver::kMeasured) {
      ++measured;
      // One whole frame: every pixel from the same writing, and the readings its own.
      const uint32_t first = vnx_pixels32[0][0];
      ASSERT_TRUE(Image0Is(first)) << "a torn frame in image 0";
      ASSERT_EQ(run_->max, PixelLuminance(first, nullptr));
      ASSERT_EQ(run_->min, run_->max);
    } else {
      ++nothing;
      ASSERT_EQ(r, FrameHandOver::kNothing);
      // An attempt that overlapped a new frame leaves the run as it was.
      ASSERT_EQ(run_->max, kept.max);
      ASSERT_EQ(run_->min, kept.min);
      ASSERT_EQ(run_->cx, kept.cx);
      ASSERT_EQ(run_->cy, kept.cy);
      ASSERT_EQ(run_->centreValid, kept.centreValid);
      ASSERT_EQ(run_->w, kept.w);
    }
  }
  stop.store(true);
  writer.join();
  EXPECT_GT(measured, 0);
  printf("hand-over under a busy writer: %d frames measured, %d passes without one, %d written\n", measured,
         nothing, written.load());
}
