// Capture slots and the DirectShow graph: the camera's capture pin feeds a
// sample grabber whose callback fills slot 0's frame buffer. Opening builds
// and runs the graph (up to three attempts); closing stops and tears it down.
#include "core/platform.h"
#include "capture/capture_private.h"

#include "capture/pure/frame_format.h"
#include "core/vornix_core.h"

#include <dvdmedia.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>

// All written on the application's thread, except the frame fields of the
// slots (the streaming thread, in BufferCB).
CaptureSlot captureSlots[8];
int vgr_deviceCount = -1;
int vgr_comInitialized = 0;
vgr_SampleGrabberCB* vgr_callback = nullptr;
// Set once at start-up by the command line, before any open.
std::atomic<int> vgr_simulated_camera{0};

DeviceEnumeratorMaker vgr_make_device_enumerator = MakeSystemDeviceEnumerator;

HRESULT MakeSystemDeviceEnumerator(ICreateDevEnum** out) {
  return CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                          reinterpret_cast<void**>(out));
}

namespace {

constexpr int kAttempts = 3;
constexpr DWORD kWaitMs = 3000;
constexpr int kScanTurns = 8;
constexpr int kFrameBuffers = 3;

// The camera filter joins the graph under the name a real one gets.
int AddCameraToGraph(CaptureSlot& s) {
  wchar_t filterName[32];
  swprintf(filterName, 32, L"Video Capture %d", 0);
  return FAILED(s.graph->AddFilter(s.camera.Get(), filterName)) ? 7 : 0;
}

// Steps 2 to 6 with the real devices: finds the camera and adds it to the
// graph. The first attempt of every open counts the devices anew, so a camera
// plugged in after a failed open is found by the next one.
int ScanDevices(CaptureSlot& s, bool firstAttempt) {
  ComPtr<ICreateDevEnum> devices;
  if (!Got(vgr_make_device_enumerator(devices.ReleaseAndGetAddressOf()), devices)) return 4;
  // S_FALSE (an empty category) leaves no enumerator: no camera.
  ComPtr<IEnumMoniker> monikers;
  const HRESULT listed = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0);
  if (listed != S_OK || !monikers) {
    if (FAILED(listed)) *monikers.GetAddressOf() = nullptr;  // a failed call hands out nothing
    return 5;
  }
  int seen = 0, added = 0;
  for (int turn = 0; turn < kScanTurns; turn++) {
    ComPtr<IMoniker> moniker;
    ULONG fetched = 0;
    // A turn that does not answer S_OK gives nothing, whatever it left behind.
    if (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), &fetched) != S_OK || !moniker) {
      *moniker.GetAddressOf() = nullptr;
      continue;
    }
    LPOLESTR name = nullptr;
    if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &name)) || !name) return 6;
    const bool pnp = std::wcsstr(name, L"@device:pnp") != nullptr;
    CoTaskMemFree(name);
    if (!pnp) continue;
    const bool take = (s.deviceSelector == -1 && seen == 0) || seen == s.deviceSelector;
    seen++;
    if (!take || s.camera) continue;
    if (!Got(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, ComOut(s.camera)), s.camera)) return 7;
    if (AddCameraToGraph(s)) return 7;
    added++;
  }
  if (firstAttempt) vgr_deviceCount = seen;
  if (vgr_deviceCount == 0) return 8;
  if (added == 0) return 9;
  return 0;
}

// Steps 2 to 6 with the built-in simulated camera in place of the device scan:
// one plug-and-play device (a replay plays through it too).
int AddSimulatedCamera(CaptureSlot& s, bool firstAttempt) {
  int added = 0;
  if (s.deviceSelector == -1 || s.deviceSelector == 0) {
    int failure = 0;
    *s.camera.ReleaseAndGetAddressOf() = CreateSimulatedCamera(&failure);
    if (failure) return failure;
    if (!s.camera || AddCameraToGraph(s)) return 7;
    added = 1;
  }
  if (firstAttempt) vgr_deviceCount = 1;
  if (added == 0) return 9;
  return 0;
}

// Step 9: 640 x 480 at the slot's frame rate, the camera's own subtype kept.
int ConfigureStream(CaptureSlot& s, IAMStreamConfig* config) {
  AM_MEDIA_TYPE* type = nullptr;
  if (FAILED(config->GetFormat(&type)) || !type) return 27;
  BITMAPINFOHEADER* bmi = nullptr;
  REFERENCE_TIME* period = nullptr;
  if (type->formattype == FORMAT_VideoInfo && type->pbFormat && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
    VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
    bmi = &info->bmiHeader;
    period = &info->AvgTimePerFrame;
  } else if (type->formattype == FORMAT_VideoInfo2 && type->pbFormat &&
             type->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
    VIDEOINFOHEADER2* info = reinterpret_cast<VIDEOINFOHEADER2*>(type->pbFormat);
    bmi = &info->bmiHeader;
    period = &info->AvgTimePerFrame;
  }
  if (!bmi) {
    // No video info header to set: nothing that SetFormat could be given.
    DeleteMediaTypeBlock(type);
    return 27;
  }
  bmi->biWidth = s.width;
  bmi->biHeight = s.height;
  // A frame rate that names no period leaves the camera's own.
  const int64_t wanted = AvgTimePerFrameFor(s.frameRate);
  if (wanted > 0) *period = wanted;
  const HRESULT hr = config->SetFormat(type);
  DeleteMediaTypeBlock(type);
  return FAILED(hr) ? 12 : 0;
}

void ProbeProperties(CaptureSlot& s) {
  long min, max, step, def, caps;
  for (int32_t& p : s.propertyAvailable) p = 0;
  if (Got(s.camera->QueryInterface(IID_IAMVideoProcAmp, ComOut(s.procAmp)), s.procAmp)) {
    for (int p = 0; p < 10; p++) s.propertyAvailable[p] = s.procAmp->GetRange(p, &min, &max, &step, &def, &caps) == S_OK;
    s.procAmp.Reset();
  }
  if (Got(s.camera->QueryInterface(IID_IAMCameraControl, ComOut(s.cameraControl)), s.cameraControl)) {
    for (int p = 0; p < 7; p++) {
      s.propertyAvailable[10 + p] = s.cameraControl->GetRange(p, &min, &max, &step, &def, &caps) == S_OK;
    }
    s.cameraControl.Reset();
  }
}

// Steps 1 to 6: the graph, with the camera in it.
int MakeGraphWithCamera(CaptureSlot& s, bool firstAttempt) {
  if (!Got(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, ComOut(s.graph)),
           s.graph)) {
    return 3;
  }
  const bool simulated = vgr_simulated_camera.load() || vgr_Replaying();
  return simulated ? AddSimulatedCamera(s, firstAttempt) : ScanDevices(s, firstAttempt);
}

// Steps 7 to 9: the capture graph builder, and the camera set to the format.
int ConfigureCamera(CaptureSlot& s) {
  if (!Got(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                            ComOut(s.builder)),
           s.builder)) {
    return 25;
  }
  if (FAILED(s.builder->SetFiltergraph(s.graph.Get()))) return 10;
  ComPtr<IAMStreamConfig> config;
  if (!Got(s.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, s.camera.Get(), IID_IAMStreamConfig,
                                    ComOut(config)),
           config)) {
    return 11;
  }
  return ConfigureStream(s, config.Get());
}

// Steps 10 to 14: the sample grabber for the slot's subtype, connected to the camera.
int AddGrabber(CaptureSlot& s) {
  if (!Got(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                            ComOut(s.grabberFilter)),
           s.grabberFilter)) {
    return 26;
  }
  if (!Got(s.grabberFilter->QueryInterface(IID_ISampleGrabber, ComOut(s.grabber)), s.grabber)) return 13;
  FreeMediaTypeContents(&s.grabberType);
  std::memset(&s.grabberType, 0, sizeof(s.grabberType));
  s.grabberType.majortype = MEDIATYPE_Video;
  s.grabberType.subtype = s.subtype;
  s.grabberType.formattype = FORMAT_VideoInfo;
  if (FAILED(s.grabber->SetMediaType(&s.grabberType))) return 14;
  wchar_t grabberName[32];
  swprintf(grabberName, 32, L"Grabber %d", 0);
  if (FAILED(s.graph->AddFilter(s.grabberFilter.Get(), grabberName))) return 15;

  ComPtr<IPin> out, in;
  *out.GetAddressOf() = vgr_FindPin(s.camera.Get(), PINDIR_OUTPUT);
  *in.GetAddressOf() = vgr_FindPin(s.grabberFilter.Get(), PINDIR_INPUT);
  if (!out || !in || FAILED(s.graph->Connect(out.Get(), in.Get()))) return 16;

  if (FAILED(s.grabber->SetBufferSamples(FALSE))) return 17;
  if (FAILED(s.grabber->SetOneShot(FALSE))) return 18;
  return 0;
}

// Steps 15 and 16: the frame buffers, the callback, and the camera's properties.
int PrepareFrames(CaptureSlot& s) {
  // Three frame buffers: the callback's spare, the newest frame, the application's.
  const int64_t bytes = int64_t(s.width) * s.height * 4;
  if (s.width <= 0 || s.height <= 0 || bytes * kFrameBuffers > 0x7FFFFFFF) return 28;
  s.bufferAllocation = new (std::nothrow) uint8_t[size_t(bytes * kFrameBuffers)]();
  if (!s.bufferAllocation) return 28;
  s.bufferBytes = int32_t(bytes);
  s.frameEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!s.frameEvent) return 28;
  vgr_callback = new (std::nothrow) vgr_SampleGrabberCB();
  if (!vgr_callback) return 28;
  if (FAILED(s.grabber->SetCallback(vgr_callback, 1))) return 19;
  ProbeProperties(s);
  return 0;
}

// The user asked to stop or to exit while the camera opens: the open's waits
// give up at once rather than keep the worker past the exit's patience.
bool GivenUp() { return vnx_stop_request.load() != 0 || vnx_quit.load() != 0; }

// Steps 17 to 19: run, and wait for the first frame.
int RunUntilTheFirstFrame(CaptureSlot& s, bool* retry) {
  if (!Got(s.graph->QueryInterface(IID_IMediaEvent, ComOut(s.mediaEvent)), s.mediaEvent)) return 20;
  if (!Got(s.graph->QueryInterface(IID_IMediaControl, ComOut(s.mediaControl)), s.mediaControl)) return 21;
  if (FAILED(s.mediaControl->Run())) {
    *retry = true;
    return 22;
  }
  s.mediaControl.Reset();

  // A live graph never completes: this is a pause while streaming begins, in
  // short waits so that a stop or an exit is seen.
  long event = 0;
  const DWORD paused = GetTickCount();
  while (GetTickCount() - paused < kWaitMs && !GivenUp())
    if (s.mediaEvent->WaitForCompletion(50, &event) != E_ABORT) break;

  const DWORD start = GetTickCount();
  while (s.frameBytes.load() == 0) {
    if (GivenUp()) return 24;   // no frame, and no further attempt
    if (GetTickCount() - start > kWaitMs) {
      *retry = true;
      return 24;
    }
    SwitchToThread();  // yields the processor to the streaming thread; no sleep
  }
  return 0;
}

// One attempt of the graph build. Answers 0 or a result code; *retry is set
// for the failures that another attempt may cure.
int BuildOnce(CaptureSlot& s, bool firstAttempt, bool* retry) {
  *retry = false;
  int code = MakeGraphWithCamera(s, firstAttempt);
  if (code == 0) code = ConfigureCamera(s);
  if (code == 0) code = AddGrabber(s);
  if (code == 0) code = PrepareFrames(s);
  if (code == 0) code = RunUntilTheFirstFrame(s, retry);
  return code;
}

// A graph whose start failed half-way counts itself stopped while the filters
// it had already paused stay paused; such a filter refuses to be disconnected,
// and a graph that cannot take its filters out never finishes releasing them.
// Stopping each filter directly settles them all (a no-op for stopped ones).
void StopEveryFilter(IGraphBuilder* graph) {
  ComPtr<IEnumFilters> filters;
  if (!Got(graph->EnumFilters(filters.ReleaseAndGetAddressOf()), filters)) return;
  ComPtr<IBaseFilter> filter;
  ULONG fetched = 0;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), &fetched) == S_OK && filter) filter->Stop();
  *filter.GetAddressOf() = nullptr;  // a last Next that failed gave nothing to release
}

}  // namespace

void ResetCaptureSlot(CaptureSlot* s) {
  s->width = 0;
  s->height = 0;
  s->frameRate = 0.0;
  s->deviceSelector = 0;
  s->subtype = GUID_NULL;
  s->running.store(0);
  s->result = 0;
  s->frameBuffer = nullptr;
  s->bufferAllocation = nullptr;
  s->frameBytes.store(0);
  s->sampleTime.store(0.0);
  for (int32_t& a : s->propertyAvailable) a = 0;
  s->graph.Reset();
  s->builder.Reset();
  s->camera.Reset();
  s->grabberFilter.Reset();
  s->grabber.Reset();
  s->mediaEvent.Reset();
  s->mediaControl.Reset();
  s->procAmp.Reset();
  s->cameraControl.Reset();
  std::memset(&s->grabberType, 0, sizeof(s->grabberType));
  s->bufferBytes = 0;
  ResetFrameHandOver(s);
  s->frameEvent = nullptr;
}

void FreeMediaTypeContents(AM_MEDIA_TYPE* type) {
  if (!type) return;
  if (type->cbFormat != 0 || type->pbFormat) CoTaskMemFree(type->pbFormat);
  type->cbFormat = 0;
  type->pbFormat = nullptr;
  if (type->pUnk) {
    type->pUnk->Release();
    type->pUnk = nullptr;
  }
}

void DeleteMediaTypeBlock(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaTypeContents(type);
  CoTaskMemFree(type);
}

HRESULT CopyMediaTypeContents(AM_MEDIA_TYPE* out, const AM_MEDIA_TYPE* in) {
  *out = *in;
  out->pbFormat = nullptr;
  out->cbFormat = 0;
  if (in->cbFormat && in->pbFormat) {
    out->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(in->cbFormat));
    if (!out->pbFormat) {
      out->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(out->pbFormat, in->pbFormat, in->cbFormat);
    out->cbFormat = in->cbFormat;
  }
  if (out->pUnk) out->pUnk->AddRef();
  return S_OK;
}

int vgr_Open(int slot, GUID subtype, double frameRate) {
  if (slot < 0 || slot >= 8) return 1;
  // The graph, the callback and the property functions serve slot 0 only.
  if (slot != 0) return 29;
  if (vgr_comInitialized == 0 && vgr_deviceCount == -1) {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == S_OK) {
      vgr_comInitialized = 1;
    } else if (hr == S_FALSE) {
      // Already initialised on this thread by someone else: give back the
      // count this call added, as nothing of ours will later.
      CoUninitialize();
    }
  }
  if (vgr_deviceCount == -1) {
    for (CaptureSlot& s : captureSlots) ResetCaptureSlot(&s);
  }
  CaptureSlot& s = captureSlots[slot];
  if (s.running.load()) return 2;
  // A replay plays at its own rate (--replay-fps), whatever is asked.
  s.frameRate = vgr_Replaying() ? vgr_replay_fps.load() : frameRate;
  s.subtype = subtype;
  s.width = 640;
  s.height = 480;
  s.deviceSelector = -1;
  s.result = -1;
  vgr_BuildGraph();
  return s.result;
}

int vgr_BuildGraph() {
  CaptureSlot& s = captureSlots[0];
  for (int attempt = 1;; attempt++) {
    bool retry = false;
    const int code = BuildOnce(s, attempt == 1, &retry);
    if (code == 0) {
      s.running.store(1);
      s.result = 0;
      return 0;
    }
    vgr_ReleaseAll();
    if (!retry || attempt >= kAttempts) {
      s.result = code;
      return code;
    }
  }
}

int vgr_StopGraph() {
  CaptureSlot& s = captureSlots[0];
  if (!s.running.load()) return 1;
  if (!s.graph || !Got(s.graph->QueryInterface(IID_IMediaControl, ComOut(s.mediaControl)), s.mediaControl)) return 2;
  s.mediaControl->Stop();
  s.mediaControl.Reset();
  long event = 0;
  const HRESULT hr = s.mediaEvent ? s.mediaEvent->WaitForCompletion(long(kWaitMs), &event) : S_OK;
  return hr == E_ABORT ? 3 : 0;
}

void vgr_ReleaseAll() {
  CaptureSlot& s = captureSlots[0];
  // Nothing may write into the frame buffer once it is freed: stop the graph
  // (a failed attempt may leave it running) and take the callback back from
  // the grabber before anything is released.
  if (s.graph) {
    ComPtr<IMediaControl> control;
    if (Got(s.graph->QueryInterface(IID_IMediaControl, ComOut(control)), control)) control->Stop();
    StopEveryFilter(s.graph.Get());
  }
  if (s.grabber && vgr_callback) s.grabber->SetCallback(nullptr, 1);

  s.mediaEvent.Reset();
  s.mediaControl.Reset();
  s.cameraControl.Reset();
  s.procAmp.Reset();
  s.grabber.Reset();
  s.grabberFilter.Reset();
  s.builder.Reset();
  s.camera.Reset();
  if (vgr_callback) vgr_callback->Release();
  s.frameBuffer = nullptr;
  delete[] s.bufferAllocation;
  s.bufferAllocation = nullptr;
  s.bufferBytes = 0;
  s.graph.Reset();
  FreeMediaTypeContents(&s.grabberType);
  // The graph and the grabber are gone, so nothing can call the callback now.
  delete vgr_callback;
  vgr_callback = nullptr;
  if (s.frameEvent) CloseHandle(s.frameEvent);
  s.frameEvent = nullptr;
}

int vgr_Close() {
  CaptureSlot& s = captureSlots[0];
  if (!s.running.load()) return 1;
  if (vgr_StopGraph() != 0) return 2;
  vgr_ReleaseAll();
  s.running.store(0);
  bool anyRunning = false;
  for (const CaptureSlot& slot : captureSlots) anyRunning = anyRunning || slot.running.load();
  if (!anyRunning) {
    if (vgr_comInitialized == 1) {
      CoUninitialize();
      vgr_comInitialized = 0;
    }
    vgr_deviceCount = -1;
  }
  return 0;
}

int vgr_DeviceLost() {
  CaptureSlot& s = captureSlots[0];
  if (!s.running.load() || !s.mediaEvent) return 0;
  int lost = 0;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (s.mediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) {
    // EC_DEVICE_LOST's second parameter is 0 for a removal, 1 for a return.
    if ((code == EC_DEVICE_LOST && param2 == 0) || code == EC_ERRORABORT) lost = 1;
    s.mediaEvent->FreeEventParams(code, param1, param2);
  }
  return lost;
}

IPin* vgr_FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  if (!filter) return nullptr;
  ComPtr<IEnumPins> pins;
  if (!Got(filter->EnumPins(pins.ReleaseAndGetAddressOf()), pins)) return nullptr;
  ComPtr<IPin> pin;
  ULONG fetched = 0;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), &fetched) == S_OK && pin) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin.Detach();
  }
  *pin.GetAddressOf() = nullptr;  // a last Next that failed gave nothing to release
  return nullptr;
}
