// Capture slots and the DirectShow graph: the camera's capture pin feeds a
// sample grabber whose callback fills slot 0's frame buffer. Opening builds
// and runs the graph (up to three attempts); closing stops and tears it down.
#include "core/platform.h"
#include "capture/capture_private.h"

#include "capture/pure/frame_format.h"

#include <dvdmedia.h>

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

namespace {

constexpr int kAttempts = 3;
constexpr DWORD kWaitMs = 3000;
constexpr int kScanTurns = 8;
constexpr int kFrameBuffers = 3;

template <typename T>
void ReleaseAndClear(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// Interfaces that an attempt holds only for a step or two.
void ReleaseStepInterfaces(CaptureSlot& s) {
  ReleaseAndClear(s.moniker);
  ReleaseAndClear(s.monikerEnum);
  ReleaseAndClear(s.deviceEnum);
  ReleaseAndClear(s.streamConfig);
  ReleaseAndClear(s.outPin);
  ReleaseAndClear(s.inPin);
}

// Steps 2 to 6 with the real devices: finds the camera and adds it to the graph.
int ScanDevices(CaptureSlot& s) {
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(&s.deviceEnum))) ||
      !s.deviceEnum) {
    return 4;
  }
  // S_FALSE (an empty category) leaves no enumerator: no camera.
  if (s.deviceEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &s.monikerEnum, 0) != S_OK ||
      !s.monikerEnum) {
    return 5;
  }
  int seen = 0, added = 0;
  for (int turn = 0; turn < kScanTurns; turn++) {
    ULONG fetched = 0;
    if (s.monikerEnum->Next(1, &s.moniker, &fetched) != S_OK || !s.moniker) {
      s.moniker = nullptr;
      continue;
    }
    LPOLESTR name = nullptr;
    if (FAILED(s.moniker->GetDisplayName(nullptr, nullptr, &name)) || !name) return 6;
    const bool pnp = std::wcsstr(name, L"@device:pnp") != nullptr;
    CoTaskMemFree(name);
    if (pnp) {
      const bool take = (s.deviceSelector == -1 && seen == 0) || seen == s.deviceSelector;
      if (take && !s.camera) {
        if (FAILED(s.moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&s.camera))) ||
            !s.camera) {
          s.camera = nullptr;
          return 7;
        }
        wchar_t filterName[32];
        swprintf(filterName, 32, L"Video Capture %d", 0);
        if (FAILED(s.graph->AddFilter(s.camera, filterName))) return 7;
        added++;
      }
      seen++;
    }
    ReleaseAndClear(s.moniker);
  }
  if (vgr_deviceCount == -1) vgr_deviceCount = seen;
  ReleaseAndClear(s.monikerEnum);
  ReleaseAndClear(s.deviceEnum);
  if (vgr_deviceCount == 0) return 8;
  if (added == 0) return 9;
  return 0;
}

// Steps 2 to 6 with the built-in simulated camera in place of the device scan:
// one plug-and-play device, added under the same name a real one gets.
int AddSimulatedCamera(CaptureSlot& s) {
  int seen = 1, added = 0;
  if (s.deviceSelector == -1 || s.deviceSelector == 0) {
    s.camera = CreateSimulatedCamera();
    if (!s.camera) return 7;
    wchar_t filterName[32];
    swprintf(filterName, 32, L"Video Capture %d", 0);
    if (FAILED(s.graph->AddFilter(s.camera, filterName))) return 7;
    added = 1;
  }
  if (vgr_deviceCount == -1) vgr_deviceCount = seen;
  if (vgr_deviceCount == 0) return 8;
  if (added == 0) return 9;
  return 0;
}

// Step 9: 640 x 480 at the slot's frame rate, the camera's own subtype kept.
int ConfigureStream(CaptureSlot& s) {
  AM_MEDIA_TYPE* type = nullptr;
  if (FAILED(s.streamConfig->GetFormat(&type)) || !type) return 27;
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
  const HRESULT hr = s.streamConfig->SetFormat(type);
  DeleteMediaTypeBlock(type);
  if (FAILED(hr)) return 12;
  ReleaseAndClear(s.streamConfig);
  return 0;
}

void ProbeProperties(CaptureSlot& s) {
  long min, max, step, def, caps;
  if (SUCCEEDED(s.camera->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&s.procAmp))) && s.procAmp) {
    for (int p = 0; p < 10; p++) s.propertyAvailable[p] = s.procAmp->GetRange(p, &min, &max, &step, &def, &caps) == S_OK;
    ReleaseAndClear(s.procAmp);
  } else {
    s.procAmp = nullptr;
    for (int p = 0; p < 10; p++) s.propertyAvailable[p] = 0;
  }
  if (SUCCEEDED(s.camera->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&s.cameraControl))) &&
      s.cameraControl) {
    for (int p = 0; p < 7; p++) {
      s.propertyAvailable[10 + p] = s.cameraControl->GetRange(p, &min, &max, &step, &def, &caps) == S_OK;
    }
    ReleaseAndClear(s.cameraControl);
  } else {
    s.cameraControl = nullptr;
    for (int p = 0; p < 7; p++) s.propertyAvailable[10 + p] = 0;
  }
}

// One attempt of the graph build. Answers 0 or a result code; *retry is set
// for the failures that another attempt may cure.
int BuildOnce(CaptureSlot& s, bool* retry) {
  *retry = false;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&s.graph))) ||
      !s.graph) {
    s.graph = nullptr;
    return 3;
  }
  int code = vgr_simulated_camera.load() ? AddSimulatedCamera(s) : ScanDevices(s);
  if (code) return code;

  if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                              reinterpret_cast<void**>(&s.builder))) ||
      !s.builder) {
    s.builder = nullptr;
    return 25;
  }
  if (FAILED(s.builder->SetFiltergraph(s.graph))) return 10;
  if (FAILED(s.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, s.camera, IID_IAMStreamConfig,
                                      reinterpret_cast<void**>(&s.streamConfig))) ||
      !s.streamConfig) {
    s.streamConfig = nullptr;
    return 11;
  }
  code = ConfigureStream(s);
  if (code) return code;

  if (FAILED(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&s.grabberFilter))) ||
      !s.grabberFilter) {
    s.grabberFilter = nullptr;
    return 26;
  }
  if (FAILED(s.grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&s.grabber))) ||
      !s.grabber) {
    s.grabber = nullptr;
    return 13;
  }
  FreeMediaTypeContents(&s.grabberType);
  std::memset(&s.grabberType, 0, sizeof(s.grabberType));
  s.grabberType.majortype = MEDIATYPE_Video;
  s.grabberType.subtype = s.subtype;
  s.grabberType.formattype = FORMAT_VideoInfo;
  if (FAILED(s.grabber->SetMediaType(&s.grabberType))) return 14;
  wchar_t grabberName[32];
  swprintf(grabberName, 32, L"Grabber %d", 0);
  if (FAILED(s.graph->AddFilter(s.grabberFilter, grabberName))) return 15;

  s.outPin = vgr_FindPin(s.camera, PINDIR_OUTPUT);
  s.inPin = vgr_FindPin(s.grabberFilter, PINDIR_INPUT);
  if (!s.outPin || !s.inPin || FAILED(s.graph->Connect(s.outPin, s.inPin))) return 16;
  ReleaseAndClear(s.outPin);
  ReleaseAndClear(s.inPin);

  if (FAILED(s.grabber->SetBufferSamples(FALSE))) return 17;
  if (FAILED(s.grabber->SetOneShot(FALSE))) return 18;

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

  if (FAILED(s.graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&s.mediaEvent))) || !s.mediaEvent) {
    s.mediaEvent = nullptr;
    return 20;
  }
  if (FAILED(s.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&s.mediaControl))) ||
      !s.mediaControl) {
    s.mediaControl = nullptr;
    return 21;
  }
  if (FAILED(s.mediaControl->Run())) {
    *retry = true;
    return 22;
  }
  ReleaseAndClear(s.mediaControl);

  // A live graph never completes: this is a pause while streaming begins.
  long event = 0;
  s.mediaEvent->WaitForCompletion(long(kWaitMs), &event);

  const DWORD start = GetTickCount();
  while (s.frameBytes.load() == 0) {
    if (GetTickCount() - start > kWaitMs) {
      *retry = true;
      return 24;
    }
    SwitchToThread();  // yields the processor to the streaming thread; no sleep
  }
  return 0;
}

// A graph whose start failed half-way counts itself stopped while the filters
// it had already paused stay paused; such a filter refuses to be disconnected,
// and a graph that cannot take its filters out never finishes releasing them.
// Stopping each filter directly settles them all (a no-op for stopped ones).
void StopEveryFilter(IGraphBuilder* graph) {
  IEnumFilters* filters = nullptr;
  if (FAILED(graph->EnumFilters(&filters)) || !filters) return;
  IBaseFilter* filter = nullptr;
  ULONG fetched = 0;
  while (filters->Next(1, &filter, &fetched) == S_OK && filter) {
    filter->Stop();
    filter->Release();
    filter = nullptr;
  }
  filters->Release();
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
  s->graph = nullptr;
  s->builder = nullptr;
  s->camera = nullptr;
  s->grabberFilter = nullptr;
  s->grabber = nullptr;
  s->mediaEvent = nullptr;
  s->mediaControl = nullptr;
  s->streamConfig = nullptr;
  s->deviceEnum = nullptr;
  s->monikerEnum = nullptr;
  s->moniker = nullptr;
  s->outPin = nullptr;
  s->inPin = nullptr;
  s->procAmp = nullptr;
  s->cameraControl = nullptr;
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
  s.frameRate = frameRate;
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
    const int code = BuildOnce(s, &retry);
    if (code == 0) {
      s.running.store(1);
      s.result = 0;
      return 0;
    }
    ReleaseStepInterfaces(s);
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
  if (!s.graph || FAILED(s.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&s.mediaControl))) ||
      !s.mediaControl) {
    s.mediaControl = nullptr;
    return 2;
  }
  s.mediaControl->Stop();
  ReleaseAndClear(s.mediaControl);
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
    IMediaControl* control = nullptr;
    if (SUCCEEDED(s.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))) && control) {
      control->Stop();
      control->Release();
    }
    StopEveryFilter(s.graph);
  }
  if (s.grabber && vgr_callback) s.grabber->SetCallback(nullptr, 1);

  ReleaseAndClear(s.mediaEvent);
  ReleaseAndClear(s.mediaControl);
  ReleaseAndClear(s.cameraControl);
  ReleaseAndClear(s.procAmp);
  ReleaseAndClear(s.grabber);
  ReleaseAndClear(s.grabberFilter);
  ReleaseAndClear(s.builder);
  ReleaseAndClear(s.camera);
  if (vgr_callback) vgr_callback->Release();
  s.frameBuffer = nullptr;
  delete[] s.bufferAllocation;
  s.bufferAllocation = nullptr;
  s.bufferBytes = 0;
  ReleaseAndClear(s.graph);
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
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (!found && pins->Next(1, &pin, &fetched) == S_OK && pin) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) {
      found = pin;
    } else {
      pin->Release();
    }
    pin = nullptr;
  }
  pins->Release();
  return found;
}
