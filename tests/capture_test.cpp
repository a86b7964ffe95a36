// The capture module without a camera, the frame callback on its own, the
// frame hand-over, pin finding, and graph builds that fail on the way.
#include "core/platform.h"
#include "capture/capture.h"
#include "capture/capture_private.h"

#include "capture/pure/beam_picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int W = 640, H = 480;
constexpr long kFrame = long(W) * H * 4;

// Slot 0 prepared as the graph builder leaves it before the graph runs: three
// frame buffers, with a guard zone after them that BufferCB must never touch.
class CallbackSlot {
 public:
  static constexpr int kGuard = 4096;
  CallbackSlot() : block_(size_t(3 * kFrame + kGuard), 0xA5) {
    ResetCaptureSlot(&captureSlots[0]);
    CaptureSlot& s = captureSlots[0];
    s.width = W;
    s.height = H;
    s.bufferAllocation = block_.data();
    s.bufferBytes = int32_t(kFrame);
    s.frameBytes.store(99);
    s.sampleTime.store(7.0);
    cb_ = new vgr_SampleGrabberCB();
  }
  ~CallbackSlot() {
    delete cb_;
    ResetCaptureSlot(&captureSlots[0]);
  }
  vgr_SampleGrabberCB* cb() { return cb_; }
  uint8_t* buffer() { return block_.data(); }
  bool GuardIntact() const {
    for (int i = 0; i < kGuard; i++) {
      if (block_[size_t(3 * kFrame + i)] != 0xA5) return false;
    }
    return true;
  }
  // Bytes of the block outside buffer `k` still holding the fill value.
  bool OnlyBufferWritten(int k) const {
    for (size_t i = 0; i < block_.size(); i++) {
      if (i / size_t(kFrame) != size_t(k) && block_[i] != 0xA5) return false;
    }
    return true;
  }

 private:
  std::vector<uint8_t> block_;
  vgr_SampleGrabberCB* cb_;
};

// A bottom-up sample: byte k of row i holds (i * 7 + k) & 0xFF.
std::vector<uint8_t> RowSample(long length, long rowBytes) {
  std::vector<uint8_t> s(static_cast<size_t>(length));
  for (long k = 0; k < length; k++) s[size_t(k)] = uint8_t(((k / rowBytes) * 7 + k % rowBytes) & 0xFF);
  return s;
}

TEST(NoCamera, OpenAnswersFiveAndTheOtherCallsAnswerNothingRuns) {
  vgr_simulated_camera.store(0);
  EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 5);
  EXPECT_EQ(captureSlots[0].result, 5);
  EXPECT_EQ(captureSlots[0].running.load(), 0);
  EXPECT_EQ(captureSlots[0].graph.Get(), nullptr);
  EXPECT_EQ(captureSlots[0].frameBuffer, nullptr);
  EXPECT_EQ(vgr_callback, nullptr);
  EXPECT_EQ(vgr_deviceCount, -1);      // the scan never began
  EXPECT_EQ(vgr_comInitialized, 1);    // and COM stays up for the next try
  EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 5);

  EXPECT_EQ(vgr_Open(8, MEDIASUBTYPE_RGB32, 30.0), 1);
  EXPECT_EQ(vgr_Open(100, MEDIASUBTYPE_RGB32, 30.0), 1);
  EXPECT_EQ(vgr_Open(-1, MEDIASUBTYPE_RGB32, 30.0), 1);
  EXPECT_EQ(vgr_Open(3, MEDIASUBTYPE_RGB32, 30.0), 29);  // only slot 0 is served
  EXPECT_EQ(vgr_Close(), 1);
  EXPECT_EQ(vgr_StopGraph(), 1);
  EXPECT_EQ(vgr_GetValue(5), -1.0);
  int mode = 77;
  EXPECT_EQ(vgr_GetValue(14, &mode), -1.0);
  EXPECT_EQ(mode, 77);
  EXPECT_EQ(vgr_SetGamma(50.0), 1);
  vgr_FrameView view;
  EXPECT_EQ(vgr_TakeFrame(&view), kFrameNotRunning);
  EXPECT_EQ(vgr_FrameEvent(), nullptr);
  EXPECT_EQ(vgr_DeviceLost(), 0);
  vgr_ReleaseAll();  // nothing held: safe
}

TEST(FrameCallback, ConstructionPublishesTheBufferAndZeroesTheFrame) {
  CallbackSlot slot;
  CaptureSlot& s = captureSlots[0];
  EXPECT_EQ(slot.cb()->slot, 0);
  EXPECT_EQ(s.frameBuffer, slot.buffer());
  EXPECT_EQ(s.frameBytes.load(), 0);
  EXPECT_EQ(s.sampleTime.load(), 0.0);
  EXPECT_EQ(slot.cb()->lastTime.load(), 0.0);
}

TEST(FrameCallback, ComIdentityAndFixedCounts) {
  CallbackSlot slot;
  vgr_SampleGrabberCB* cb = slot.cb();
  void* out = nullptr;
  EXPECT_EQ(cb->QueryInterface(IID_ISampleGrabberCB, &out), S_OK);
  EXPECT_EQ(out, static_cast<ISampleGrabberCB*>(cb));
  out = nullptr;
  EXPECT_EQ(cb->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<ISampleGrabberCB*>(cb));
  void* untouched = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(cb->QueryInterface(IID_IBaseFilter, &untouched), E_NOINTERFACE);
  EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(cb->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(cb->AddRef(), 2u);
    EXPECT_EQ(cb->Release(), 1u);
  }
  EXPECT_EQ(cb->Release(), 1u);  // frees nothing: the object is still usable
  EXPECT_EQ(cb->SampleCB(1.0, nullptr), S_OK);
  EXPECT_EQ(captureSlots[0].frameBytes.load(), 0);  // SampleCB does nothing
}

TEST(FrameCallback, BufferCbTurnsRowsUprightExactly) {
  CallbackSlot slot;
  const std::vector<uint8_t> sample = RowSample(kFrame, 2560);
  EXPECT_EQ(slot.cb()->BufferCB(1.25, const_cast<BYTE*>(sample.data()), kFrame), S_OK);
  const CaptureSlot& s = captureSlots[0];
  EXPECT_EQ(s.frameBytes.load(), kFrame);
  EXPECT_EQ(s.sampleTime.load(), 1.25);
  for (int i = 0; i < H; i++) {
    ASSERT_EQ(std::memcmp(s.frameBuffer + size_t(H - 1 - i) * 2560, sample.data() + size_t(i) * 2560, 2560), 0) << i;
  }
  EXPECT_TRUE(slot.GuardIntact());
}

TEST(FrameCallback, LengthNotAMultipleOfTheHeight) {
  CallbackSlot slot;
  const long length = 480 * 100 + 7;  // rows of 100 bytes, 7 left over
  const std::vector<uint8_t> sample = RowSample(length, 100);
  slot.cb()->BufferCB(2.0, const_cast<BYTE*>(sample.data()), length);
  const CaptureSlot& s = captureSlots[0];
  EXPECT_EQ(s.frameBytes.load(), length);  // the sample's own length
  for (int i = 0; i < H; i++) {
    ASSERT_EQ(std::memcmp(s.frameBuffer + size_t(H - 1 - i) * 100, sample.data() + size_t(i) * 100, 100), 0) << i;
  }
  EXPECT_EQ(s.frameBuffer[48000], 0xA5);  // nothing beyond height * 100 bytes
  // Handed over as a frame of the wrong length: its length and time, no pixels.
  vgr_FrameView view;
  EXPECT_EQ(vgr_TakeFrame(&view), kFrameNotRunning);  // slot not running
  captureSlots[0].running.store(1);
  EXPECT_EQ(vgr_TakeFrame(&view), kFrameWrongLength);
  EXPECT_EQ(view.bytes, length);
  EXPECT_EQ(view.sampleTime, 2.0);
  EXPECT_EQ(view.pixels, nullptr);
  EXPECT_EQ(vgr_TakeFrame(&view), kFrameNone);
}

TEST(FrameCallback, SampleLongerThanTheBufferIsCutToIt) {
  CallbackSlot slot;
  const long length = kFrame * 2;  // rows of 5120 bytes
  const std::vector<uint8_t> sample = RowSample(length, 5120);
  slot.cb()->BufferCB(3.0, const_cast<BYTE*>(sample.data()), length);
  const CaptureSlot& s = captureSlots[0];
  EXPECT_EQ(s.frameBytes.load(), length);
  EXPECT_TRUE(slot.OnlyBufferWritten(0));
  // Destination rows of 5120 bytes: the first 240 fit, from source rows 479 down to 240.
  for (int d = 0; d < 240; d++) {
    ASSERT_EQ(std::memcmp(s.frameBuffer + size_t(d) * 5120, sample.data() + size_t(H - 1 - d) * 5120, 5120), 0) << d;
  }
  captureSlots[0].running.store(1);
  vgr_FrameView view;
  EXPECT_EQ(vgr_TakeFrame(&view), kFrameWrongLength);
  EXPECT_EQ(view.bytes, length);
}

// Frames of one byte value each, bottom-up as the grabber gives them.
void Deliver(vgr_SampleGrabberCB* cb, uint8_t value, double time) {
  static std::vector<uint8_t> sample(static_cast<size_t>(kFrame));
  std::memset(sample.data(), value, sample.size());
  cb->BufferCB(time, sample.data(), kFrame);
}

bool Uniform(const uint8_t* frame, uint8_t value) {
  for (long i = 0; i < kFrame; i++)
    if (frame[i] != value) return false;
  return true;
}

TEST(FrameHandOver, EachFrameOnceByItsNumberNotItsTime) {
  CallbackSlot slot;
  captureSlots[0].running.store(1);
  vgr_FrameView view;
  EXPECT_EQ(vgr_TakeFrame(nullptr), kFrameNotRunning);
  EXPECT_EQ(vgr_TakeFrame(&view), kFrameNone);  // no frame yet
  // Every frame carries the sample time 0 (a driver without times): each is new.
  struct Case {
    uint8_t value;
    double time;
  } frames[] = {{11, 0.0}, {12, 0.0}, {13, 0.0}, {14, 5.0}, {15, 5.0}};
  uint32_t number = 0;
  for (const Case& c : frames) {
    Deliver(slot.cb(), c.value, c.time);
    ASSERT_EQ(vgr_TakeFrame(&view), kFrameNew) << int(c.value);
    EXPECT_EQ(view.sequence, ++number);
    EXPECT_EQ(view.sampleTime, c.time);
    EXPECT_EQ(view.bytes, kFrame);
    EXPECT_TRUE(Uniform(view.pixels, c.value)) << int(c.value);
    EXPECT_EQ(vgr_TakeFrame(&view), kFrameNone) << "taken once";
  }
}

TEST(FrameHandOver, FramesReplacedBeforeTheyAreTakenAreSkipped) {
  CallbackSlot slot;
  captureSlots[0].running.store(1);
  for (uint8_t v = 1; v <= 4; v++) Deliver(slot.cb(), v, 0.1 * v);
  vgr_FrameView view;
  ASSERT_EQ(vgr_TakeFrame(&view), kFrameNew);
  EXPECT_EQ(view.sequence, 4u);
  EXPECT_TRUE(Uniform(view.pixels, 4));
  EXPECT_EQ(vgr_TakeFrame(&view), kFrameNone);
}

// The frame numbers run on past 2^30 frames (414 days at 30 fps) and wrap at
// 2^32 like any unsigned count, so the difference of two numbers is always the
// count of frames between them.
TEST(FrameHandOver, NumbersCountOnEvenlyAcrossEveryWrap) {
  CallbackSlot slot;
  captureSlots[0].running.store(1);
  for (const uint32_t last : {0x3FFFFFFDu, 0xFFFFFFFDu}) {
    // As if `last` frames had been published and taken, the newest in buffer 1.
    CaptureSlot& s = captureSlots[0];
    s.framesPublished = last;
    s.frameSequence.store((last << 2) | 1u);
    s.takenSequence = last & 0x3FFFFFFFu;
    vgr_FrameView view;
    ASSERT_EQ(vgr_TakeFrame(&view), kFrameNone);
    uint32_t previous = last;
    for (uint8_t v = 1; v <= 5; v++) {
      Deliver(slot.cb(), v, double(v));
      ASSERT_EQ(vgr_TakeFrame(&view), kFrameNew) << std::hex << last << " + " << int(v);
      EXPECT_EQ(view.sequence, uint32_t(last + v));
      EXPECT_EQ(uint32_t(view.sequence - previous), 1u);
      EXPECT_TRUE(Uniform(view.pixels, v));
      previous = view.sequence;
    }
  }
}

// The buffer handed over is the callback's no more: however many frames come
// after it, it keeps the frame it held until the next take.
TEST(FrameHandOver, TheFrameHandedOverIsNeverWrittenUntilTheNextTake) {
  CallbackSlot slot;
  captureSlots[0].running.store(1);
  Deliver(slot.cb(), 21, 1.0);
  vgr_FrameView view;
  ASSERT_EQ(vgr_TakeFrame(&view), kFrameNew);
  const uint8_t* held = view.pixels;
  for (int k = 0; k < 7; k++) {
    Deliver(slot.cb(), uint8_t(30 + k), 2.0 + k);
    ASSERT_TRUE(Uniform(held, 21)) << "frame " << k << " after the take wrote the held buffer";
  }
  ASSERT_EQ(vgr_TakeFrame(&view), kFrameNew);
  EXPECT_TRUE(Uniform(view.pixels, 36));
  EXPECT_NE(view.pixels, held);
  EXPECT_TRUE(slot.GuardIntact());
}

// The streaming side writes frames of one byte value each, as fast as it can;
// every frame the application takes must be whole and stay whole while it
// looks at it: one value throughout, the one its sample time names.
TEST(FrameHandOver, NeverYieldsATornFrame) {
  CallbackSlot slot;
  captureSlots[0].running.store(1);
  std::atomic<int> stop{0};
  std::thread writer([&] {
    std::vector<uint8_t> frame(static_cast<size_t>(kFrame));
    for (int k = 1; !stop.load(); k = k % 250 + 1) {
      std::memset(frame.data(), k, frame.size());
      slot.cb()->BufferCB(double(k), frame.data(), kFrame);
      if (k % 4 == 0) SwitchToThread();
    }
  });
  int whole = 0, torn = 0, none = 0;
  const DWORD start = GetTickCount();
  while (whole + torn < 300 && GetTickCount() - start < 20000) {
    vgr_FrameView view;
    if (vgr_TakeFrame(&view) != kFrameNew) {
      none++;
      SwitchToThread();
      continue;
    }
    const uint8_t v = uint8_t(view.sampleTime);
    bool same = true;
    for (int pass = 0; pass < 2 && same; pass++) {
      for (long i = 0; i < kFrame && same; i += 61) same = view.pixels[i] == v;
      same = same && view.pixels[kFrame - 1] == v && view.pixels[0] == v;
      SwitchToThread();  // the writer goes on meanwhile
    }
    (same ? whole : torn)++;
  }
  stop.store(1);
  writer.join();
  std::printf("hand-over under a writer flat out: %d whole, %d torn, %d passes without a new frame\n", whole, torn,
              none);
  EXPECT_EQ(torn, 0);
  EXPECT_GT(whole, 0);
}

TEST(FindPin, FirstPinOfTheDirectionWithOneReference) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IBaseFilter* camera = CreateSimulatedCamera();
  ASSERT_NE(camera, nullptr);
  camera->AddRef();
  EXPECT_EQ(camera->Release(), 1u);

  IPin* out = vgr_FindPin(camera, PINDIR_OUTPUT);
  ASSERT_NE(out, nullptr);
  PIN_DIRECTION d;
  EXPECT_EQ(out->QueryDirection(&d), S_OK);
  EXPECT_EQ(d, PINDIR_OUTPUT);
  camera->AddRef();
  EXPECT_EQ(camera->Release(), 2u);  // the pin's one reference, nothing else
  out->Release();
  EXPECT_EQ(vgr_FindPin(camera, PINDIR_INPUT), nullptr);
  camera->AddRef();
  EXPECT_EQ(camera->Release(), 1u);  // the pin passed over was released
  EXPECT_EQ(camera->Release(), 0u);
  EXPECT_EQ(vgr_sim_filters_alive.load(), 0);

  IBaseFilter* grabber = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&grabber)), S_OK);
  for (PIN_DIRECTION want : {PINDIR_INPUT, PINDIR_OUTPUT}) {
    IPin* pin = vgr_FindPin(grabber, want);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->QueryDirection(&d), S_OK);
    EXPECT_EQ(d, want);
    pin->Release();
  }
  grabber->Release();
  EXPECT_EQ(vgr_FindPin(nullptr, PINDIR_OUTPUT), nullptr);
  CoUninitialize();
}

// The simulated camera made to misbehave: each failure gives its code after
// the right number of attempts and leaves nothing behind.
TEST(FailedOpen, CodesAttemptsAndCleanTeardown) {
  struct Case {
    SimulatedCameraFault fault;
    int code;
    long attempts;
  } cases[] = {
      {kSimRefuseFormat, 12, 1},   {kSimNoStreamConfig, 11, 1}, {kSimRefuseGetFormat, 27, 1},
      {kSimRefuseStart, 22, 3},      {kSimNoFrames, 24, 3},  // a camera that starts but delivers nothing
  };
  vgr_simulated_camera.store(1);
  for (const Case& c : cases) {
    vgr_sim_fault.store(c.fault);
    const long before = vgr_sim_filters_created.load();
    EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), c.code) << c.fault;
    EXPECT_EQ(vgr_sim_filters_created.load() - before, c.attempts) << c.fault;
    const CaptureSlot& s = captureSlots[0];
    EXPECT_EQ(s.result, c.code);
    EXPECT_EQ(s.running.load(), 0);
    EXPECT_EQ(s.graph.Get(), nullptr);
    EXPECT_EQ(s.camera.Get(), nullptr);
    EXPECT_EQ(s.grabber.Get(), nullptr);
    EXPECT_EQ(s.frameBuffer, nullptr);
    EXPECT_EQ(s.bufferAllocation, nullptr);
    EXPECT_EQ(vgr_callback, nullptr);
    EXPECT_EQ(vgr_sim_filters_alive.load(), 0) << c.fault;
    EXPECT_EQ(vgr_sim_threads_alive.load(), 0) << c.fault;
    EXPECT_EQ(vgr_callbacks_alive.load(), 0) << c.fault;
    EXPECT_EQ(vgr_deviceCount, 1);  // the scan counted the device; a failed open keeps the count
    EXPECT_EQ(vgr_Close(), 1);
  }
  vgr_sim_fault.store(kSimNoFault);
}

TEST(FailedOpen, AGrabberSubtypeTheCameraCannotReach) {
  vgr_simulated_camera.store(1);
  const int code = vgr_Open(0, MEDIASUBTYPE_YUY2, 30.0);
  EXPECT_EQ(code, 16);
  EXPECT_EQ(vgr_sim_filters_alive.load(), 0);
  EXPECT_EQ(vgr_callbacks_alive.load(), 0);
}

TEST(FailedOpen, ASelectorBeyondTheDevicesAnswersNine) {
  // vgr_Open always takes the first device; the builder itself honours the selector.
  vgr_simulated_camera.store(1);
  CaptureSlot& s = captureSlots[0];
  s.width = W;
  s.height = H;
  s.frameRate = 30.0;
  s.subtype = MEDIASUBTYPE_RGB32;
  s.deviceSelector = 1;
  EXPECT_EQ(vgr_BuildGraph(), 9);
  EXPECT_EQ(s.result, 9);
  EXPECT_EQ(vgr_sim_filters_alive.load(), 0);
}

}  // namespace
