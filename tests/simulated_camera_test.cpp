// The whole capture path with the built-in simulated camera: the graph is
// built and run by DirectShow as for a real device, frames arrive upright in
// slot 0, properties read and set in percent, and open/close cycles leave
// nothing behind.
#include "core/platform.h"
#include "capture/capture.h"
#include "capture/capture_private.h"

#include "capture/pure/beam_picture.h"
#include "tools/system_handles.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int W = 640, H = 480;
constexpr int kFrame = W * H * 4;

bool WaitFor(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return done();
    Sleep(1);
  }
  return true;
}

// Waits until `n` frames newer than the current one have arrived.
bool WaitForNewFrames(int n) {
  for (int i = 0; i < n; i++) {
    const double t = captureSlots[0].sampleTime.load();
    if (!WaitFor([&] { return captureSlots[0].sampleTime.load() != t; }, 5000)) return false;
  }
  return true;
}

int ThreadsOfThisProcess() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 e;
  e.dwSize = sizeof(e);
  int n = 0;
  for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e)) {
    if (e.th32OwnerProcessID == GetCurrentProcessId()) n++;
  }
  CloseHandle(snap);
  return n;
}

// Open handles of this process. Wine answers GetProcessHandleCount with 0, so
// count this process's entries of the system handle table instead.
long HandlesOfThisProcess() {
  DWORD n = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return long(n);
  return HandlesInSystemTable(GetCurrentProcessId());
}

// One open camera for the tests that look at a running graph.
class SimulatedCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    vgr_simulated_camera.store(1);
    vgr_sim_fault.store(kSimNoFault);
    ResetSimulatedCameraSettings();
    ASSERT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 0);
  }
  void TearDown() override {
    EXPECT_EQ(vgr_Close(), 0);
    ResetSimulatedCameraSettings();
  }
  // The next frame handed over, top row first.
  std::vector<uint8_t> Frame(double* time = nullptr) {
    vgr_FrameView view{};
    int r = kFrameNone;
    EXPECT_TRUE(WaitFor([&] { return (r = vgr_TakeFrame(&view)) != kFrameNone; }, 5000));
    EXPECT_EQ(r, kFrameNew);
    if (r != kFrameNew) return std::vector<uint8_t>(static_cast<size_t>(kFrame));
    if (time) *time = view.sampleTime;
    return std::vector<uint8_t>(view.pixels, view.pixels + kFrame);
  }
  static int Grey(const std::vector<uint8_t>& f, int x, int y) { return f[size_t(y * W + x) * 4]; }
};

TEST_F(SimulatedCamera, OpensAndDeliversUprightFramesAtThirtyPerSecond) {
  const CaptureSlot& s = captureSlots[0];
  EXPECT_EQ(s.running.load(), 1);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.width, W);
  EXPECT_EQ(s.height, H);
  EXPECT_EQ(s.frameBytes.load(), kFrame);
  EXPECT_GT(s.sampleTime.load(), 0.0);
  EXPECT_NE(vgr_callback, nullptr);
  EXPECT_EQ(vgr_deviceCount, 1);
  EXPECT_EQ(vgr_comInitialized, 1);
  EXPECT_EQ(vgr_sim_filters_alive.load(), 1);
  EXPECT_EQ(vgr_sim_threads_alive.load(), 1);

  // The camera set to the requested rate by the graph builder.
  AM_MEDIA_TYPE type{};
  IPin* out = vgr_FindPin(s.camera.Get(), PINDIR_OUTPUT);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->ConnectionMediaType(&type), S_OK);
  ASSERT_EQ(type.formattype, FORMAT_VideoInfo);
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame, 333333);
  FreeMediaTypeContents(&type);
  out->Release();

  // Frames arrive upright: the picture's top-row stamp is in row 0, its
  // bottom-row stamp in row 479, both naming the same frame.
  double previous = 0;
  int frames = 0;
  const DWORD start = GetTickCount();
  while (frames < 30 && GetTickCount() - start < 10000) {
    double t = 0;
    const std::vector<uint8_t> f = Frame(&t);
    if (t == previous) {
      Sleep(1);
      continue;
    }
    EXPECT_GT(t, previous);  // sample times rise
    uint32_t top = 0, bottom = 0;
    ASSERT_TRUE(ReadBeamStamp(f.data(), kBeamTopRow, &top));
    ASSERT_TRUE(ReadBeamStamp(f.data() + size_t(H - 1) * W * 4, kBeamBottomRow, &bottom));
    EXPECT_EQ(top, bottom);
    // Frame n is due at n / 30 s of stream time and stamped when it goes out.
    EXPECT_GE(t * 30.0 - top, -0.01) << t << " " << top;
    EXPECT_LT(t * 30.0 - top, 2.0) << t << " " << top;
    previous = t;
    frames++;
  }
  EXPECT_EQ(frames, 30);
  const double seconds = double(GetTickCount() - start) / 1000.0;
  std::printf("30 frames in %.2f s of wall time, stream time now %.3f s\n", seconds, previous);

  // A laser spot: a bright peak on a dark background.
  const std::vector<uint8_t> f = Frame();
  int peak = 0;
  long dark = 0;
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) peak = std::max(peak, Grey(f, x, y));
  }
  for (int x = 20; x < 120; x++) dark += Grey(f, x, 5);
  EXPECT_GT(peak, 120);
  EXPECT_LT(dark / 100, 20);
}

TEST_F(SimulatedCamera, ASecondOpenAnswersTwo) {
  void* graph = captureSlots[0].graph.Get();
  EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 2);
  EXPECT_EQ(captureSlots[0].graph.Get(), graph);
  EXPECT_EQ(captureSlots[0].running.load(), 1);
  EXPECT_TRUE(WaitForNewFrames(2));
}

TEST_F(SimulatedCamera, PropertiesReadInPercentOfTheRange) {
  const CaptureSlot& s = captureSlots[0];
  for (int p = 0; p < 17; p++) EXPECT_EQ(s.propertyAvailable[p], p == 5 || p == 14 ? 1 : 0) << p;
  int mode = 77;
  EXPECT_DOUBLE_EQ(vgr_GetValue(5, &mode), 20.0);  // default 100 of 0..500: shown as 1.00
  EXPECT_EQ(mode, 0);
  mode = 77;
  EXPECT_DOUBLE_EQ(vgr_GetValue(14, &mode), 700.0 / 12.0);  // -6 of -13..-1
  EXPECT_EQ(mode, 0);
  for (int p : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, -1, 17, 1000}) {
    mode = 77;
    EXPECT_EQ(vgr_GetValue(p, &mode), -1.0) << p;
    EXPECT_EQ(mode, 77) << p;
  }
  EXPECT_EQ(vgr_GetValue(5), 20.0);  // without a mode variable
}

TEST_F(SimulatedCamera, SetGammaInPercent) {
  struct Case {
    double percent;
    long device;
    double reads;
  } cases[] = {
      {50.0, 250, 50.0}, {150.0, 500, 100.0}, {-10.0, 0, 0.0}, {33.3, 166, 33.2}, {20.0, 100, 20.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vgr_SetGamma(c.percent), 0) << c.percent;
    EXPECT_EQ(vgr_sim_gamma.load(), c.device) << c.percent;
    EXPECT_DOUBLE_EQ(vgr_GetValue(5), c.reads) << c.percent;
  }
  EXPECT_EQ(vgr_SetGamma(std::nan("")), 6);
  EXPECT_EQ(vgr_sim_gamma.load(), 100);
}

TEST_F(SimulatedCamera, GammaThatCannotBeReadOrSet) {
  struct Case {
    SimulatedCameraFault fault;
    double reads;
    int setResult;
  } cases[] = {
      {kSimGammaRangeEmpty, -1.0, 4},  // max = min: no percent scale, no division by zero
      {kSimGammaRangeFails, -1.0, 4},
      {kSimGammaSetFails, 20.0, 5},
  };
  for (const Case& c : cases) {
    vgr_sim_fault.store(c.fault);
    int mode = 77;
    EXPECT_EQ(vgr_GetValue(5, &mode), c.reads) << c.fault;
    EXPECT_EQ(mode, c.reads < 0 ? 77 : 0) << c.fault;
    EXPECT_EQ(vgr_SetGamma(50.0), c.setResult) << c.fault;
    EXPECT_EQ(vgr_sim_gamma.load(), 100) << c.fault;
  }
  vgr_sim_fault.store(kSimNoFault);
  EXPECT_DOUBLE_EQ(vgr_GetValue(14), 700.0 / 12.0);  // exposure unaffected throughout
}

TEST_F(SimulatedCamera, GammaAndExposureShowInThePicture) {
  // Gamma 0 of the range is the exponent 0: every lit level encodes as white.
  ASSERT_EQ(vgr_SetGamma(0.0), 0);
  ASSERT_TRUE(WaitForNewFrames(2));
  std::vector<uint8_t> f = Frame();
  EXPECT_EQ(Grey(f, 100, 100), 255);
  EXPECT_EQ(Grey(f, 600, 400), 255);
  ASSERT_EQ(vgr_SetGamma(20.0), 0);

  // Exposure up by five steps: 32 times the light, a wide plateau at 255.
  IAMCameraControl* control = nullptr;
  ASSERT_EQ(captureSlots[0].camera->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&control)), S_OK);
  ASSERT_EQ(control->Set(CameraControl_Exposure, -1, CameraControl_Flags_Manual), S_OK);
  EXPECT_EQ(control->Set(CameraControl_Exposure, 0, CameraControl_Flags_Manual), E_INVALIDARG);  // out of range
  EXPECT_EQ(control->Set(CameraControl_Exposure, -5, CameraControl_Flags_Auto), E_INVALIDARG);   // no auto mode
  EXPECT_DOUBLE_EQ(vgr_GetValue(14), 100.0);
  ASSERT_TRUE(WaitForNewFrames(2));
  f = Frame();
  int saturated = 0;
  for (int i = 0; i < W * H; i++) saturated += f[size_t(i) * 4] == 255;
  EXPECT_GT(saturated, 3000);
  // And back to the default: nothing saturates.
  ASSERT_EQ(control->Set(CameraControl_Exposure, -6, CameraControl_Flags_Manual), S_OK);
  control->Release();
  ASSERT_TRUE(WaitForNewFrames(2));
  f = Frame();
  saturated = 0;
  for (int i = 0; i < W * H; i++) saturated += f[size_t(i) * 4] == 255;
  EXPECT_EQ(saturated, 0);
}

// A callback that stops the camera filter from inside a frame's delivery, on
// the streaming thread itself.
class StoppingCallback : public ISampleGrabberCB {
 public:
  explicit StoppingCallback(IBaseFilter* camera) : camera_(camera) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
      *out = this;
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP SampleCB(double, IMediaSample*) override { return S_OK; }
  STDMETHODIMP BufferCB(double, BYTE*, long) override {
    if (calls++ == 0) stopResult = camera_->Stop();
    return S_OK;
  }
  std::atomic<int> calls{0};
  std::atomic<HRESULT> stopResult{E_PENDING};

 private:
  IBaseFilter* camera_;
};

TEST_F(SimulatedCamera, StopFromInsideTheCallbackDoesNotHang) {
  StoppingCallback stopper(captureSlots[0].camera.Get());
  ASSERT_EQ(captureSlots[0].grabber->SetCallback(&stopper, 1), S_OK);
  ASSERT_TRUE(WaitFor([&] { return stopper.stopResult.load() != E_PENDING; }, 5000));
  EXPECT_EQ(stopper.stopResult.load(), S_OK);
  EXPECT_TRUE(WaitFor([] { return vgr_sim_threads_alive.load() == 0; }, 5000));
  Sleep(200);
  EXPECT_EQ(stopper.calls.load(), 1);  // no frame after the stop
  ASSERT_EQ(captureSlots[0].grabber->SetCallback(vgr_callback, 1), S_OK);
}

TEST(SimulatedCameraCycles, CloseReleasesEverythingAndOpenWorksAgainTenTimes) {
  vgr_simulated_camera.store(1);
  vgr_sim_fault.store(kSimNoFault);
  ASSERT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 0);
  ASSERT_EQ(vgr_Close(), 0);
  // DirectShow keeps a few threads of its own after the first use; count from here.
  Sleep(300);
  // What a bare filter graph, made and released, costs on this platform (Wine's
  // keeps one handle per graph): the cycles may cost that, nothing more.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const long bareBefore = HandlesOfThisProcess();
  for (int i = 0; i < 3; i++) {
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)), S_OK);
    graph->Release();
  }
  const long perGraph = (HandlesOfThisProcess() - bareBefore + 2) / 3;
  CoUninitialize();
  const int threads = ThreadsOfThisProcess();
  const long handles = HandlesOfThisProcess();
  for (int cycle = 0; cycle < 10; cycle++) {
    ASSERT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 25.0), 0) << cycle;
    EXPECT_TRUE(WaitForNewFrames(1)) << cycle;
    if (cycle == 0) {
      AM_MEDIA_TYPE type{};
      IPin* out = vgr_FindPin(captureSlots[0].camera.Get(), PINDIR_OUTPUT);
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(out->ConnectionMediaType(&type), S_OK);
      EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame, 400000);
      FreeMediaTypeContents(&type);
      out->Release();
    }
    EXPECT_EQ(vgr_Close(), 0) << cycle;
    const CaptureSlot& s = captureSlots[0];
    EXPECT_EQ(s.running.load(), 0);
    EXPECT_EQ(s.graph.Get(), nullptr);
    EXPECT_EQ(s.camera.Get(), nullptr);
    EXPECT_EQ(s.grabber.Get(), nullptr);
    EXPECT_EQ(s.grabberFilter.Get(), nullptr);
    EXPECT_EQ(s.builder.Get(), nullptr);
    EXPECT_EQ(s.mediaEvent.Get(), nullptr);
    EXPECT_EQ(s.frameBuffer, nullptr);
    EXPECT_EQ(vgr_callback, nullptr);
    EXPECT_EQ(vgr_comInitialized, 0);  // the last close gives COM back
    EXPECT_EQ(vgr_deviceCount, -1);
    EXPECT_EQ(vgr_sim_filters_alive.load(), 0);
    EXPECT_EQ(vgr_sim_threads_alive.load(), 0);
    EXPECT_EQ(vgr_callbacks_alive.load(), 0);
    EXPECT_EQ(vgr_Close(), 1);  // nothing runs now
  }
  Sleep(300);
  const int threadsAfter = ThreadsOfThisProcess();
  const long handlesAfter = HandlesOfThisProcess();
  std::printf("threads %d -> %d, handles %ld -> %ld over ten cycles (a bare graph keeps %ld)\n", threads,
              threadsAfter, handles, handlesAfter, perGraph);
  EXPECT_GT(threads, 0);
  EXPECT_GT(handles, 0);
  EXPECT_LE(threadsAfter, threads);
  EXPECT_LE(handlesAfter, handles + 10 * perGraph);
}

}  // namespace
