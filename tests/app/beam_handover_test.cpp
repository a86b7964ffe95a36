// The loop's frame hand-over against capture slot 0 fed through the frame
// callback as the graph would: new frames, frames with one sample time,
// frames of the wrong length, an image 0 of the wrong size, and a writer
// thread delivering frames all the time: image 0 only ever holds whole frames.
#include "core/platform.h"

#include "app/beam_app.h"
#include "capture/capture.h"
#include "capture/capture_private.h"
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
    // Slot 0 as a running graph has it: three frame buffers and a callback.
    block_.assign(size_t(3) * kFrameBytes, 0);
    ResetCaptureSlot(&captureSlots[0]);
    CaptureSlot& s = captureSlots[0];
    s.width = 640;
    s.height = 480;
    s.bufferAllocation = block_.data();
    s.bufferBytes = int32_t(kFrameBytes);
    callback_.reset(new vgr_SampleGrabberCB);
    s.running.store(1);
    run_.reset(new BeamRun);
    BeamRunReset(run_.get());
    std::fill(vnx_pixels32[0], vnx_pixels32[0] + 640 * 480, 0x00ABCDEFu);
  }
  void TearDown() override {
    captureSlots[0].running.store(0);
    callback_.reset();
    ResetCaptureSlot(&captureSlots[0]);
  }
  // A frame of one grey level, `bytes` long, delivered by the callback.
  void Deliver(int grey, double time, long bytes = long(kFrameBytes)) {
    std::vector<uint32_t> sample(size_t(bytes + 3) / 4, Grey(grey));
    callback_->BufferCB(time, reinterpret_cast<BYTE*>(sample.data()), bytes);
  }
  bool Image0Is(uint32_t word) {
    for (int i = 0; i < 640 * 480; ++i)
      if (vnx_pixels32[0][i] != word) return false;
    return true;
  }
  std::vector<uint8_t> block_;
  std::unique_ptr<vgr_SampleGrabberCB> callback_;
  std::unique_ptr<BeamRun> run_;
};

}  // namespace

TEST_F(HandOver, NewFrameIsCopiedAndMeasuredOnce) {
  Deliver(50, 1.0);
  std::unique_ptr<BeamRun> before(new BeamRun);
  vgr_FrameView frame;
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), before.get(), &frame), FrameHandOver::kMeasured);
  EXPECT_EQ(frame.sampleTime, 1.0);
  EXPECT_EQ(frame.sequence, 1u);
  EXPECT_TRUE(Image0Is(Grey(50)));
  EXPECT_EQ(run_->max, 49);
  EXPECT_EQ(run_->centreValid, 1);
  EXPECT_EQ(before->centreValid, 0);
  // Nothing new: image 0 keeps what was drawn on it.
  vnx_pixels32[0][5] = 0x00007F7F;
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, nullptr), FrameHandOver::kNothing);
  EXPECT_EQ(vnx_pixels32[0][5], 0x00007F7Fu);
  // The next frame.
  Deliver(90, 2.0);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, &frame), FrameHandOver::kMeasured);
  EXPECT_EQ(frame.sampleTime, 2.0);
  EXPECT_TRUE(Image0Is(Grey(90)));
  EXPECT_EQ(run_->max, 89);
}

TEST_F(HandOver, FramesWithOneSampleTimeAreEachMeasured) {
  // A driver that stamps every sample with the time 0.
  for (int grey : {40, 80, 120, 160}) {
    Deliver(grey, 0.0);
    ASSERT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, nullptr), FrameHandOver::kMeasured) << grey;
    EXPECT_TRUE(Image0Is(Grey(grey))) << grey;
    EXPECT_EQ(run_->max, grey - 1) << grey;
    EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, nullptr), FrameHandOver::kNothing) << grey;
  }
}

TEST_F(HandOver, FramesOfAnotherLengthAreReportedAndLeaveImage0) {
  for (long bytes : {long(kFrameBytes) - 4, long(kFrameBytes) + 2560, 320L * 240 * 4, 4L}) {
    Deliver(70, 1.0, bytes);
    vgr_FrameView frame;
    EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, &frame), FrameHandOver::kWrongLength) << bytes;
    EXPECT_EQ(frame.bytes, bytes);
    EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, nullptr), FrameHandOver::kNothing) << bytes;
    EXPECT_TRUE(Image0Is(0x00ABCDEF)) << bytes;
    EXPECT_EQ(run_->centreValid, 0);
  }
}

TEST_F(HandOver, NothingWhileTheSlotIsClosed) {
  Deliver(50, 1.0);
  captureSlots[0].running.store(0);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, nullptr), FrameHandOver::kNothing);
  EXPECT_TRUE(Image0Is(0x00ABCDEF));
  EXPECT_EQ(run_->centreValid, 0);
  captureSlots[0].running.store(1);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, nullptr), FrameHandOver::kMeasured);
}

TEST_F(HandOver, AnImage0OfAnotherSizeIsNeverWritten) {
  ASSERT_EQ(VNX_DestroyImage(0), 0);
  ASSERT_EQ(VNX_CreateImage(0, "beam cross-section", 0, 0, 320, 240, 100), 0);
  std::fill(vnx_pixels32[0], vnx_pixels32[0] + 320 * 240, 0x00123456u);
  Deliver(50, 1.0);
  EXPECT_EQ(TakeAndMeasureFrame(run_.get(), nullptr, nullptr), FrameHandOver::kSkipped);
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(vnx_pixels32[0][i], 0x00123456u) << i;
  EXPECT_EQ(run_->centreValid, 0);
  ASSERT_EQ(VNX_DestroyImage(0), 0);
  ASSERT_EQ(VNX_CreateImage(0, "beam cross-section", 0, 0, 640, 480, 100), 0);
}

TEST_F(HandOver, AWriterDeliveringAllTheTimeNeverLeavesATornImage0) {
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    std::vector<uint32_t> sample(640 * 480);
    for (int v = 1; !stop.load(); v = v % 250 + 1) {
      std::fill(sample.begin(), sample.end(), Grey(v));
      callback_->BufferCB(double(v), reinterpret_cast<BYTE*>(sample.data()), long(kFrameBytes));
      // Bursts of frames and short gaps, so that takes both overlap
      // deliveries and fall between them.
      if (++written % 3 == 0) Sleep(1);
    }
  });
  int measured = 0, nothing = 0;
  DWORD start = GetTickCount();
  std::unique_ptr<BeamRun> kept(new BeamRun);
  while (measured < 300 && GetTickCount() - start < 3000) {
    *kept = *run_;
    FrameHandOver r = TakeAndMeasureFrame(run_.get(), nullptr, nullptr);
    // One whole frame in image 0 whatever the pass found, and readings of it.
    const uint32_t first = vnx_pixels32[0][0];
    ASSERT_TRUE(measured == 0 || Image0Is(first)) << "a torn frame in image 0";
    if (r == FrameHandOver::kMeasured) {
      ++measured;
      ASSERT_TRUE(Image0Is(first)) << "a torn frame in image 0";
      ASSERT_EQ(run_->max, PixelLuminance(first, nullptr));
      ASSERT_EQ(run_->min, run_->max);
    } else {
      ++nothing;
      ASSERT_EQ(r, FrameHandOver::kNothing);
      ASSERT_EQ(run_->max, kept->max);
      ASSERT_EQ(run_->centreValid, kept->centreValid);
    }
  }
  stop.store(true);
  writer.join();
  EXPECT_GT(measured, 0);
  printf("hand-over under a busy writer: %d frames measured, %d passes without one, %d written\n", measured,
         nothing, written.load());
}
