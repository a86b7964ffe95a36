// The built-in simulated camera: a DirectShow source filter of our own, made
// in-process and never registered, so that the capture path runs on machines
// without a camera. One output pin ("Capture") streams 640 x 480 RGB32
// bottom-up frames of a wandering laser spot at the configured frame rate,
// or, in a replay, of recorded pictures (replay_pictures.cpp).
// The pin answers the capture category (IKsPropertySet) and offers
// IAMStreamConfig; the filter offers IAMVideoProcAmp (gamma) and
// IAMCameraControl (exposure), which the picture follows.
//
// Threads: graph calls (state changes, connection, properties) arrive on the
// application's thread and are serialised by the filter's lock; frames go out
// on a streaming thread of our own between Run and Stop.
#include "core/platform.h"
#include "capture/capture_private.h"

#include "capture/pure/beam_picture.h"
#include "capture/pure/camera_fault.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

std::atomic<long> vgr_sim_gamma{kBeamGammaDefault};
std::atomic<long> vgr_sim_exposure{kBeamExposureDefault};
std::atomic<int> vgr_sim_fault{kSimNoFault};
CameraFault vgr_camera_fault{kCameraFaultNone, 0.0, 0.0, 0, 0};
std::atomic<long> vgr_sim_filters_alive{0};
std::atomic<long> vgr_sim_filters_created{0};
std::atomic<long> vgr_sim_threads_alive{0};

void ResetSimulatedCameraSettings() {
  vgr_sim_gamma.store(kBeamGammaDefault);
  vgr_sim_exposure.store(kBeamExposureDefault);
}

namespace {

// The frames the camera makes: 640 x 480 unless told otherwise (size:WxH).
struct FrameSize {
  int width, height;
  long Bytes() const { return long(width) * height * 4; }
};
constexpr FrameSize kNormalSize{640, 480};
constexpr REFERENCE_TIME kDefaultPeriod = 333333;   // 30 frames per second
constexpr REFERENCE_TIME kShortestPeriod = 166667;  // 60 frames per second
constexpr REFERENCE_TIME kLongestPeriod = 10000000; // 1 frame per second
constexpr long kBuffers = 3;
constexpr uint32_t kPictureSeed = 1;
constexpr DWORD kSupportGet = 1;  // KSPROPERTY_SUPPORT_GET
const wchar_t kPinName[] = L"Capture";

// {8014EFA8-2B32-4FB5-B557-820A159CBCE8}
const CLSID kSimulatedCameraClsid = {0x8014efa8, 0x2b32, 0x4fb5, {0xb5, 0x57, 0x82, 0x0a, 0x15, 0x9c, 0xbc, 0xe8}};

// The one media type the camera produces, at a given frame period.
void FillFormat(AM_MEDIA_TYPE* type, VIDEOINFOHEADER* info, REFERENCE_TIME period, FrameSize size) {
  std::memset(info, 0, sizeof(*info));
  info->AvgTimePerFrame = period;
  info->dwBitRate = DWORD(double(size.Bytes()) * 8.0 * 10000000.0 / double(period));
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = size.width;
  info->bmiHeader.biHeight = size.height;  // positive: bottom-up rows
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 32;
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = DWORD(size.Bytes());
  std::memset(type, 0, sizeof(*type));
  type->majortype = MEDIATYPE_Video;
  type->subtype = MEDIASUBTYPE_RGB32;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = ULONG(size.Bytes());
  type->formattype = FORMAT_VideoInfo;
  type->cbFormat = sizeof(VIDEOINFOHEADER);
  type->pbFormat = reinterpret_cast<BYTE*>(info);
}

// A heap copy of the type for callers that free it with CoTaskMemFree.
AM_MEDIA_TYPE* NewFormatBlock(REFERENCE_TIME period, FrameSize size) {
  AM_MEDIA_TYPE* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!type) return nullptr;
  AM_MEDIA_TYPE local;
  VIDEOINFOHEADER info;
  FillFormat(&local, &info, period, size);
  if (FAILED(CopyMediaTypeContents(type, &local))) {
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

// Whether `type` (possibly partly specified: GUID_NULL fields match anything)
// describes what the camera produces, in frames of `size` (any size when
// null). On a match, *period receives the type's frame period, or 0 when it
// names none.
bool AcceptsType(const AM_MEDIA_TYPE* type, const FrameSize* size, REFERENCE_TIME* period) {
  if (!type) return false;
  if (type->majortype != GUID_NULL && type->majortype != MEDIATYPE_Video) return false;
  if (type->subtype != GUID_NULL && type->subtype != MEDIASUBTYPE_RGB32) return false;
  if (type->formattype == GUID_NULL) {
    if (period) *period = 0;
    return true;
  }
  if (type->formattype != FORMAT_VideoInfo) return false;
  if (!type->pbFormat || type->cbFormat < sizeof(VIDEOINFOHEADER)) return false;
  const VIDEOINFOHEADER* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
  const BITMAPINFOHEADER& bmi = info->bmiHeader;
  if (size && (bmi.biWidth != size->width || bmi.biHeight != size->height)) return false;
  if (bmi.biBitCount != 32 || (bmi.biCompression != BI_RGB && bmi.biCompression != BI_BITFIELDS)) return false;
  if (period) *period = info->AvgTimePerFrame;
  return true;
}

int64_t QpcNow100ns() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return int64_t(double(c.QuadPart) * 10000000.0 / double(f.QuadPart));
}

class SimCamera;

// IAMVideoProcAmp and IAMCameraControl have methods of identical signature,
// so each lives on its own small object sharing the filter's count. Each
// offers one property (Offered): gamma and exposure.
template <typename Interface, typename Offered>
class SimProperties final : public Interface {
 public:
  explicit SimProperties(SimCamera* owner) : owner_(owner) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetRange(LONG property, LONG* min, LONG* max, LONG* step, LONG* def, LONG* caps) override {
    return Offered::GetRange(property, min, max, step, def, caps);
  }
  STDMETHODIMP Set(LONG property, LONG value, LONG flags) override { return Offered::Set(property, value, flags); }
  STDMETHODIMP Get(LONG property, LONG* value, LONG* flags) override { return Offered::Get(property, value, flags); }

 private:
  SimCamera* owner_;
};
struct GammaProperty;
struct ExposureProperty;
using SimProcAmp = SimProperties<IAMVideoProcAmp, GammaProperty>;
using SimCameraControl = SimProperties<IAMCameraControl, ExposureProperty>;

// The output pin; it shares the filter's reference count.
class SimPin final : public IPin, public IKsPropertySet, public IAMStreamConfig {
 public:
  explicit SimPin(SimCamera* owner) : owner_(owner) {}
  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IPin
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_UNEXPECTED; }
  // IKsPropertySet
  STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_PROP_ID_UNSUPPORTED; }
  STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceBytes, LPVOID data, DWORD dataBytes,
                   DWORD* returned) override;
  STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;
  // IAMStreamConfig
  STDMETHODIMP SetFormat(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP GetFormat(AM_MEDIA_TYPE** type) override;
  STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
  STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

 private:
  SimCamera* owner_;
};

class SimCamera final : public IBaseFilter {
 public:
  // The fault is the device's: fixed for the filter's life.
  explicit SimCamera(const CameraFault& fault)
      : pin_(this), procAmp_(this), cameraControl_(this), fault_(fault),
        size_(fault.kind == kCameraFaultSize ? FrameSize{fault.width, fault.height} : kNormalSize) {
    InitializeCriticalSection(&lock_);
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    name_[0] = 0;
    vgr_sim_filters_alive++;
    vgr_sim_filters_created++;
  }
  ~SimCamera() {
    // The streaming thread holds a reference until its very end, so a thread
    // still recorded here has finished its work (or is this very thread).
    if (thread_) {
      if (threadId_ != GetCurrentThreadId()) WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    ReleaseConnection();
    delete picture_;
    delete replay_;
    if (wake_) CloseHandle(wake_);
    DeleteCriticalSection(&lock_);
    vgr_sim_filters_alive--;
  }
  // 0 ready; 1 out of memory; 30 a replay whose path holds no readable picture.
  int Init() {
    if (!wake_) return 1;
    if (vgr_Replaying()) {
      replay_ = new (std::nothrow) ReplayPictures;
      if (!replay_) return 1;
      return replay_->Open(vgr_replay_path, size_.width, size_.height);
    }
    picture_ = new (std::nothrow) BeamPicture;
    if (!picture_) return 1;
    BeamPictureInit(picture_, kPictureSeed);
    return 0;
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter) {
      *out = static_cast<IBaseFilter*>(this);
    } else if (riid == IID_IAMVideoProcAmp) {
      *out = static_cast<IAMVideoProcAmp*>(&procAmp_);
    } else if (riid == IID_IAMCameraControl) {
      *out = static_cast<IAMCameraControl*>(&cameraControl_);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return ULONG(left);
  }

  // IPersist
  STDMETHODIMP GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = kSimulatedCameraClsid;
    return S_OK;
  }

  // IMediaFilter
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
    if (!state) return E_POINTER;
    EnterCriticalSection(&lock_);
    *state = state_;
    LeaveCriticalSection(&lock_);
    // A live source has nothing to show while paused.
    return *state == State_Paused ? VFW_S_CANT_CUE : S_OK;
  }
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override {
    EnterCriticalSection(&lock_);
    clock_ = clock;
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
    if (!clock) return E_POINTER;
    EnterCriticalSection(&lock_);
    clock_.CopyTo(clock);
    LeaveCriticalSection(&lock_);
    return S_OK;
  }

  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override {
    if (!id || !pin) return E_POINTER;
    if (std::wcscmp(id, kPinName) != 0) {
      *pin = nullptr;
      return VFW_E_NOT_FOUND;
    }
    *pin = &pin_;
    pin_.AddRef();
    return S_OK;
  }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
    if (!info) return E_POINTER;
    EnterCriticalSection(&lock_);
    std::wcsncpy(info->achName, name_, MAX_FILTER_NAME - 1);
    info->achName[MAX_FILTER_NAME - 1] = 0;
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    // The graph owns us; holding it back would make a cycle.
    EnterCriticalSection(&lock_);
    graph_ = graph;
    std::wcsncpy(name_, name ? name : L"", MAX_FILTER_NAME - 1);
    name_[MAX_FILTER_NAME - 1] = 0;
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // For the pin.
  CRITICAL_SECTION* Lock() { return &lock_; }
  SimPin* Pin() { return &pin_; }
  bool Stopped() const { return state_ == State_Stopped; }
  REFERENCE_TIME Period() const { return period_.load(); }
  FrameSize Size() const { return size_; }
  bool AnySizeAsked() const { return fault_.kind == kCameraFaultSize; }
  void SetPeriod(REFERENCE_TIME p) { period_.store(p); }
  bool Connected() const { return peer_ != nullptr; }
  // Takes the connection's references over; the type's contents too.
  void SetConnection(ComPtr<IPin> peer, ComPtr<IMemInputPin> input, ComPtr<IMemAllocator> allocator,
                     const AM_MEDIA_TYPE& type) {
    peer_ = std::move(peer);
    input_ = std::move(input);
    allocator_ = std::move(allocator);
    connectedType_ = type;
  }
  IPin* Peer() { return peer_.Get(); }
  const AM_MEDIA_TYPE& ConnectedType() const { return connectedType_; }
  void ReleaseConnection() {
    if (allocator_) allocator_->Decommit();
    allocator_.Reset();
    input_.Reset();
    peer_.Reset();
    FreeMediaTypeContents(&connectedType_);
  }

  static DWORD WINAPI StreamThread(LPVOID param);

 private:
  struct StreamStart {
    SimCamera* filter;  // holds the thread's reference
    uint32_t generation;
    ComPtr<IReferenceClock> clock;
  };
  HRESULT CommitIfStopped();
  void JoinStoppedStream();  // a stream stopped from its own thread, if any
  void Stream(uint32_t generation, IReferenceClock* clock);
  // How long (100-ns units) the camera stays silent from `elapsed` into the
  // stream on, by its fault; 0 when it delivers.
  int64_t SilentFor(int64_t elapsed) const;
  void ReportDeviceLost();
  int64_t Now(IReferenceClock* clock) {
    REFERENCE_TIME t = 0;
    if (clock && SUCCEEDED(clock->GetTime(&t))) return t;
    return QpcNow100ns();
  }

  std::atomic<long> refs_{1};
  CRITICAL_SECTION lock_;
  SimPin pin_;
  SimProcAmp procAmp_;
  SimCameraControl cameraControl_;
  BeamPicture* picture_ = nullptr;     // the beam it draws, or
  ReplayPictures* replay_ = nullptr;   // the pictures it replays
  const CameraFault fault_;
  const FrameSize size_;

  // Under lock_.
  FILTER_STATE state_ = State_Stopped;
  ComPtr<IReferenceClock> clock_;
  IFilterGraph* graph_ = nullptr;  // not counted
  wchar_t name_[MAX_FILTER_NAME];
  ComPtr<IPin> peer_;
  ComPtr<IMemInputPin> input_;
  ComPtr<IMemAllocator> allocator_;
  AM_MEDIA_TYPE connectedType_{};
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;

  // Read by the streaming thread.
  std::atomic<REFERENCE_TIME> period_{kDefaultPeriod};
  std::atomic<int> running_{0};
  std::atomic<int64_t> startTime_{0};
  std::atomic<uint32_t> generation_{0};  // a streaming thread runs while it holds the current value
  HANDLE wake_ = nullptr;                // set on every state change
};

// ---- state changes -----------------------------------------------------------

HRESULT SimCamera::CommitIfStopped() {
  if (state_ != State_Stopped || !allocator_) return S_OK;
  return allocator_->Commit();
}

STDMETHODIMP SimCamera::Pause() {
  if (vgr_sim_fault.load() == kSimRefuseStart) return E_FAIL;
  EnterCriticalSection(&lock_);
  const HRESULT hr = CommitIfStopped();
  if (SUCCEEDED(hr)) {
    state_ = State_Paused;
    running_.store(0);
  }
  LeaveCriticalSection(&lock_);
  SetEvent(wake_);
  // Only GetState reports that a live source cannot cue; Pause itself succeeds.
  return SUCCEEDED(hr) ? S_OK : hr;
}

STDMETHODIMP SimCamera::Run(REFERENCE_TIME start) {
  if (vgr_sim_fault.load() == kSimRefuseStart) return E_FAIL;
  JoinStoppedStream();
  EnterCriticalSection(&lock_);
  HRESULT hr = CommitIfStopped();
  if (FAILED(hr)) {
    LeaveCriticalSection(&lock_);
    return hr;
  }
  // Sample times count from the start time the graph gives (a little ahead of
  // its clock); without a clock, from now.
  startTime_.store(clock_ ? start : QpcNow100ns());
  state_ = State_Running;
  running_.store(1);
  if (!thread_ && input_ && allocator_) {
    StreamStart* s = new (std::nothrow) StreamStart{this, generation_.load(), clock_};
    if (s) {
      AddRef();  // the thread's own reference, dropped as it ends
      vgr_sim_threads_alive++;
      thread_ = CreateThread(nullptr, 0, StreamThread, s, 0, &threadId_);
      if (!thread_) {
        vgr_sim_threads_alive--;
        delete s;
        refs_--;  // never the last: the caller holds one
        hr = E_OUTOFMEMORY;
      }
    } else {
      hr = E_OUTOFMEMORY;
    }
  }
  if (FAILED(hr)) {
    state_ = State_Paused;
    running_.store(0);
  }
  LeaveCriticalSection(&lock_);
  SetEvent(wake_);
  return hr;
}

STDMETHODIMP SimCamera::Stop() {
  EnterCriticalSection(&lock_);
  state_ = State_Stopped;
  running_.store(0);
  generation_++;
  ComPtr<IMemAllocator> allocator = allocator_;
  // Stop may come from inside a frame's delivery, on the streaming thread
  // itself: that thread sees the new generation and ends on its own, and its
  // handle stays recorded for the next Stop or Run from another thread to join.
  HANDLE thread = nullptr;
  if (thread_ && threadId_ != GetCurrentThreadId()) {
    thread = thread_;
    thread_ = nullptr;
    threadId_ = 0;
  }
  LeaveCriticalSection(&lock_);
  SetEvent(wake_);
  // Decommitting wakes a streaming thread that waits for a free buffer.
  if (allocator) allocator->Decommit();
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  return S_OK;
}

void SimCamera::JoinStoppedStream() {
  EnterCriticalSection(&lock_);
  HANDLE thread = nullptr;
  if (state_ == State_Stopped && thread_ && threadId_ != GetCurrentThreadId()) {
    thread = thread_;
    thread_ = nullptr;
    threadId_ = 0;
  }
  LeaveCriticalSection(&lock_);
  // Outside the lock: the thread may want it on its way out.
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

// ---- streaming ------------------------------------------------------------------

DWORD WINAPI SimCamera::StreamThread(LPVOID param) {
  StreamStart* start = static_cast<StreamStart*>(param);
  SimCamera* filter = start->filter;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  filter->Stream(start->generation, start->clock.Get());
  delete start;  // the clock goes back before COM does
  if (SUCCEEDED(com)) CoUninitialize();
  vgr_sim_threads_alive--;
  filter->Release();
  return 0;
}

void SimCamera::Stream(uint32_t generation, IReferenceClock* clock) {
  EnterCriticalSection(&lock_);
  const ComPtr<IMemAllocator> allocator = allocator_;
  const ComPtr<IMemInputPin> input = input_;
  LeaveCriticalSection(&lock_);
  if (!allocator || !input) return;

  const FrameSize size = Size();
  const long rowBytes = long(size.width) * 4;
  int64_t frame = 0;
  int64_t lastStamp = 0;
  bool lostReported = false;
  while (generation_.load() == generation) {
    if (!running_.load() || vgr_sim_fault.load() == kSimNoFrames) {
      WaitForSingleObject(wake_, 100);
      continue;
    }
    const int64_t period = Period();
    const int64_t t0 = startTime_.load();
    const int64_t now = Now(clock);
    const int64_t silent = SilentFor(now - t0);
    if (silent > 0) {
      if (fault_.kind == kCameraFaultLost && !lostReported) {
        ReportDeviceLost();
        lostReported = true;
      }
      const int64_t ms = (silent + 9999) / 10000;
      WaitForSingleObject(wake_, DWORD(ms < 100 ? ms : 100));
      continue;
    }
    const int64_t due = t0 + frame * period;
    if (now < due) {
      // Wait for the frame's time (the first one: for the graph's start time).
      const int64_t ms = (due - now + 9999) / 10000;
      WaitForSingleObject(wake_, DWORD(ms < 100 ? ms : 100));
      continue;
    }
    // After a stall, skip the frames whose time has passed instead of bursting.
    const int64_t behind = (now - t0) / period;
    if (behind > frame) frame = behind;

    ComPtr<IMediaSample> sample;
    if (!Got(allocator->GetBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), sample)) {
      WaitForSingleObject(wake_, 10);  // decommitted: a Stop is on its way
      continue;
    }
    BYTE* data = nullptr;
    if (SUCCEEDED(sample->GetPointer(&data)) && data && sample->GetSize() >= size.Bytes()) {
      int64_t stamp = now - t0;
      if (stamp <= lastStamp) stamp = lastStamp + 1;
      lastStamp = stamp;
      if (replay_) {
        replay_->Next(data + (size.height - 1) * rowBytes, -rowBytes);
      } else {
        const BeamShape shape = BeamShapeAt(picture_, double(stamp) / 1e7);
        RenderBeamFrame(picture_, shape, vgr_sim_gamma.load(), vgr_sim_exposure.load(), uint32_t(frame),
                        data + (size.height - 1) * rowBytes, size.width, size.height, -rowBytes);
      }
      REFERENCE_TIME begin = stamp, end = stamp + period;
      if (fault_.kind == kCameraFaultZeroTime) begin = end = 0;
      sample->SetTime(&begin, &end);
      sample->SetActualDataLength(size.Bytes());
      sample->SetSyncPoint(TRUE);
      sample->SetDiscontinuity(frame == 0 ? TRUE : FALSE);
      const HRESULT hr = input->Receive(sample.Get());
      sample.Reset();
      if (hr != S_OK) WaitForSingleObject(wake_, 10);  // downstream not taking frames now
    }
    frame++;
  }
}

int64_t SimCamera::SilentFor(int64_t elapsed) const {
  const int64_t after = int64_t(fault_.after * 1e7);
  if (elapsed < after) return 0;
  if (fault_.kind == kCameraFaultLost) return INT64_MAX;
  if (fault_.kind != kCameraFaultStall) return 0;
  const int64_t end = after + int64_t(fault_.length * 1e7);
  return elapsed < end ? end - elapsed : 0;
}

// As a removed USB camera does: EC_DEVICE_LOST to the graph, the filter's
// IUnknown as the first parameter and 0 (removed) as the second.
void SimCamera::ReportDeviceLost() {
  ComPtr<IMediaEventSink> sink;
  EnterCriticalSection(&lock_);
  if (graph_) Got(graph_->QueryInterface(IID_IMediaEventSink, ComOut(sink)), sink);
  LeaveCriticalSection(&lock_);
  if (sink) sink->Notify(EC_DEVICE_LOST, LONG_PTR(static_cast<IBaseFilter*>(this)), 0);
}

// ---- pin enumerator and media type enumerator --------------------------------------

// The filter has one pin and offers one media type: both enumerators walk a
// list of one item. Items describes the list: its enumerator interface, the
// item type, and how an item is made for the caller (nullptr: out of memory).
template <typename Items>
class SimEnumOne final : public Items::Interface {
 public:
  using Item = typename Items::Item;
  SimEnumOne(SimCamera* filter, ULONG position) : filter_(filter), position_(position) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == Items::Iid()) {
      *out = static_cast<typename Items::Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return ULONG(left);
  }
  STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) override {
    if (!items || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < 1) {
      items[n] = Items::Make(filter_.Get());
      if (!items[n]) break;
      n++;
      position_++;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    position_ += count;
    return position_ <= 1 ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(typename Items::Interface** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) SimEnumOne(filter_.Get(), position_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::atomic<long> refs_{1};
  ComPtr<SimCamera> filter_;
  ULONG position_;
};

struct PinItems {
  using Interface = IEnumPins;
  using Item = IPin*;
  static REFIID Iid() { return IID_IEnumPins; }
  static IPin* Make(SimCamera* filter) {
    filter->Pin()->AddRef();
    return filter->Pin();
  }
};

struct MediaTypeItems {
  using Interface = IEnumMediaTypes;
  using Item = AM_MEDIA_TYPE*;
  static REFIID Iid() { return IID_IEnumMediaTypes; }
  static AM_MEDIA_TYPE* Make(SimCamera* filter) { return NewFormatBlock(filter->Period(), filter->Size()); }
};

using SimEnumPins = SimEnumOne<PinItems>;
using SimEnumTypes = SimEnumOne<MediaTypeItems>;

STDMETHODIMP SimCamera::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new (std::nothrow) SimEnumPins(this, 0);
  return *pins ? S_OK : E_OUTOFMEMORY;
}

// ---- the pin ------------------------------------------------------------------------

STDMETHODIMP SimPin::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPin) {
    *out = static_cast<IPin*>(this);
  } else if (riid == IID_IKsPropertySet) {
    *out = static_cast<IKsPropertySet*>(this);
  } else if (riid == IID_IAMStreamConfig && vgr_sim_fault.load() != kSimNoStreamConfig) {
    *out = static_cast<IAMStreamConfig*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}
STDMETHODIMP_(ULONG) SimPin::AddRef() { return owner_->AddRef(); }
STDMETHODIMP_(ULONG) SimPin::Release() { return owner_->Release(); }

STDMETHODIMP SimPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) {
  if (!receiver) return E_POINTER;
  const FrameSize size = owner_->Size();
  CRITICAL_SECTION* lock = owner_->Lock();
  EnterCriticalSection(lock);
  HRESULT hr = S_OK;
  if (owner_->Connected()) hr = VFW_E_ALREADY_CONNECTED;
  else if (!owner_->Stopped()) hr = VFW_E_NOT_STOPPED;
  else if (wanted && !AcceptsType(wanted, &size, nullptr)) hr = VFW_E_TYPE_NOT_ACCEPTED;
  if (FAILED(hr)) {
    LeaveCriticalSection(lock);
    return hr;
  }

  // The source offers its one type; the receiver accepts it or not.
  AM_MEDIA_TYPE local;
  VIDEOINFOHEADER info;
  FillFormat(&local, &info, owner_->Period(), size);
  AM_MEDIA_TYPE type{};
  hr = CopyMediaTypeContents(&type, &local);
  if (SUCCEEDED(hr)) hr = receiver->ReceiveConnection(this, &type);
  if (FAILED(hr)) {
    FreeMediaTypeContents(&type);
    LeaveCriticalSection(lock);
    return hr == E_OUTOFMEMORY ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }

  ComPtr<IMemInputPin> input;
  ComPtr<IMemAllocator> allocator;
  hr = Got(receiver->QueryInterface(IID_IMemInputPin, ComOut(input)), input) ? S_OK : E_NOINTERFACE;
  if (SUCCEEDED(hr)) {
    ALLOCATOR_PROPERTIES want{kBuffers, size.Bytes(), 1, 0};
    ALLOCATOR_PROPERTIES asked{};
    if (input->GetAllocatorRequirements(&asked) == S_OK) {
      if (asked.cBuffers > want.cBuffers) want.cBuffers = asked.cBuffers;
      if (asked.cbAlign > want.cbAlign) want.cbAlign = asked.cbAlign;
      want.cbPrefix = asked.cbPrefix;
    }
    // The receiver may have no allocator to offer: then we bring our own.
    if (!Got(input->GetAllocator(allocator.ReleaseAndGetAddressOf()), allocator)) {
      hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            ComOut(allocator));
      if (!Got(hr, allocator) && SUCCEEDED(hr)) hr = E_NOINTERFACE;
    }
    ALLOCATOR_PROPERTIES got{};
    if (SUCCEEDED(hr)) hr = allocator->SetProperties(&want, &got);
    if (SUCCEEDED(hr) && got.cbBuffer < size.Bytes()) hr = VFW_E_SIZENOTSET;
    if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator.Get(), FALSE);
  }
  if (FAILED(hr)) {
    receiver->Disconnect();
    FreeMediaTypeContents(&type);
    LeaveCriticalSection(lock);
    return hr;
  }
  owner_->SetConnection(receiver, std::move(input), std::move(allocator), type);
  LeaveCriticalSection(lock);
  return S_OK;
}

STDMETHODIMP SimPin::Disconnect() {
  CRITICAL_SECTION* lock = owner_->Lock();
  EnterCriticalSection(lock);
  HRESULT hr = S_OK;
  if (!owner_->Stopped()) hr = VFW_E_NOT_STOPPED;
  else if (!owner_->Connected()) hr = S_FALSE;
  else owner_->ReleaseConnection();
  LeaveCriticalSection(lock);
  return hr;
}

STDMETHODIMP SimPin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  EnterCriticalSection(owner_->Lock());
  *pin = owner_->Peer();
  if (*pin) (*pin)->AddRef();
  LeaveCriticalSection(owner_->Lock());
  return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP SimPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  EnterCriticalSection(owner_->Lock());
  HRESULT hr;
  if (owner_->Connected()) {
    hr = CopyMediaTypeContents(type, &owner_->ConnectedType());
  } else {
    std::memset(type, 0, sizeof(*type));
    hr = VFW_E_NOT_CONNECTED;
  }
  LeaveCriticalSection(owner_->Lock());
  return hr;
}

STDMETHODIMP SimPin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = owner_;
  owner_->AddRef();
  info->dir = PINDIR_OUTPUT;
  std::wcsncpy(info->achName, kPinName, MAX_PIN_NAME - 1);
  info->achName[MAX_PIN_NAME - 1] = 0;
  return S_OK;
}

STDMETHODIMP SimPin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = PINDIR_OUTPUT;
  return S_OK;
}

STDMETHODIMP SimPin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(kPinName)));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, kPinName, sizeof(kPinName));
  return S_OK;
}

STDMETHODIMP SimPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  const FrameSize size = owner_->Size();
  return AcceptsType(type, &size, nullptr) ? S_OK : S_FALSE;
}

STDMETHODIMP SimPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  *types = new (std::nothrow) SimEnumTypes(owner_, 0);
  return *types ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP SimPin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD dataBytes, DWORD* returned) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (!data) return E_POINTER;
  if (dataBytes < sizeof(GUID)) return E_UNEXPECTED;
  *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
  if (returned) *returned = sizeof(GUID);
  return S_OK;
}

STDMETHODIMP SimPin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (support) *support = kSupportGet;
  return S_OK;
}

STDMETHODIMP SimPin::SetFormat(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (vgr_sim_fault.load() == kSimRefuseFormat) return E_FAIL;
  REFERENCE_TIME period = 0;
  // A camera told to make frames of one size takes any size asked and keeps its own.
  const FrameSize size = owner_->Size();
  if (!AcceptsType(type, owner_->AnySizeAsked() ? nullptr : &size, &period)) return VFW_E_INVALIDMEDIATYPE;
  // A period of 0 keeps the current rate; the camera runs from 1 to 60 frames per second.
  if (period != 0 && (period < kShortestPeriod || period > kLongestPeriod)) return VFW_E_INVALIDMEDIATYPE;
  EnterCriticalSection(owner_->Lock());
  HRESULT hr = S_OK;
  if (owner_->Connected()) hr = VFW_E_ALREADY_CONNECTED;
  else if (period != 0) owner_->SetPeriod(period);
  LeaveCriticalSection(owner_->Lock());
  return hr;
}

STDMETHODIMP SimPin::GetFormat(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  if (vgr_sim_fault.load() == kSimRefuseGetFormat) return E_FAIL;
  *type = NewFormatBlock(owner_->Period(), owner_->Size());
  return *type ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP SimPin::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = 1;
  *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

STDMETHODIMP SimPin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
  if (!type || !caps) return E_POINTER;
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return S_FALSE;
  const FrameSize size = owner_->Size();
  *type = NewFormatBlock(owner_->Period(), size);
  if (!*type) return E_OUTOFMEMORY;
  VIDEO_STREAM_CONFIG_CAPS c;
  std::memset(&c, 0, sizeof(c));
  c.guid = FORMAT_VideoInfo;
  c.InputSize = {size.width, size.height};
  c.MinCroppingSize = c.MaxCroppingSize = {size.width, size.height};
  c.MinOutputSize = c.MaxOutputSize = {size.width, size.height};
  c.MinFrameInterval = kShortestPeriod;
  c.MaxFrameInterval = kLongestPeriod;
  c.MinBitsPerSecond = LONG(size.Bytes() * 8);
  c.MaxBitsPerSecond = LONG(size.Bytes() * 8 * 60);
  std::memcpy(caps, &c, sizeof(c));
  return S_OK;
}

// ---- camera properties ---------------------------------------------------------------

// One offered property per interface; the rest answer as not offered.
HRESULT PropertyRange(bool offered, long min, long max, long def, LONG* pMin, LONG* pMax, LONG* step, LONG* pDef,
                      LONG* caps) {
  if (!offered) return E_PROP_ID_UNSUPPORTED;
  if (!pMin || !pMax || !step || !pDef || !caps) return E_POINTER;
  *pMin = min;
  *pMax = max;
  *step = 1;
  *pDef = def;
  *caps = VideoProcAmp_Flags_Manual;  // same bit as CameraControl_Flags_Manual
  return S_OK;
}

HRESULT PropertySet(bool offered, long min, long max, std::atomic<long>* setting, LONG value, LONG flags) {
  if (!offered) return E_PROP_ID_UNSUPPORTED;
  // Manual control only: the simulated camera has no automatic mode.
  if (flags != VideoProcAmp_Flags_Manual || value < min || value > max) return E_INVALIDARG;
  setting->store(value);
  return S_OK;
}

HRESULT PropertyGet(bool offered, const std::atomic<long>& setting, LONG* value, LONG* flags) {
  if (!offered) return E_PROP_ID_UNSUPPORTED;
  if (!value || !flags) return E_POINTER;
  *value = setting.load();
  *flags = VideoProcAmp_Flags_Manual;
  return S_OK;
}

struct GammaProperty {
  static REFIID Iid() { return IID_IAMVideoProcAmp; }
  static HRESULT GetRange(LONG p, LONG* min, LONG* max, LONG* step, LONG* def, LONG* caps) {
    const int fault = vgr_sim_fault.load();
    if (p == VideoProcAmp_Gamma && fault == kSimGammaRangeFails) return E_FAIL;
    if (p == VideoProcAmp_Gamma && fault == kSimGammaRangeEmpty) {
      return PropertyRange(true, kBeamGammaDefault, kBeamGammaDefault, kBeamGammaDefault, min, max, step, def, caps);
    }
    return PropertyRange(p == VideoProcAmp_Gamma, kBeamGammaMin, kBeamGammaMax, kBeamGammaDefault, min, max, step,
                         def, caps);
  }
  static HRESULT Set(LONG p, LONG value, LONG flags) {
    if (p == VideoProcAmp_Gamma && vgr_sim_fault.load() == kSimGammaSetFails) return E_FAIL;
    return PropertySet(p == VideoProcAmp_Gamma, kBeamGammaMin, kBeamGammaMax, &vgr_sim_gamma, value, flags);
  }
  static HRESULT Get(LONG p, LONG* value, LONG* flags) {
    return PropertyGet(p == VideoProcAmp_Gamma, vgr_sim_gamma, value, flags);
  }
};

struct ExposureProperty {
  static REFIID Iid() { return IID_IAMCameraControl; }
  static HRESULT GetRange(LONG p, LONG* min, LONG* max, LONG* step, LONG* def, LONG* caps) {
    return PropertyRange(p == CameraControl_Exposure, kBeamExposureMin, kBeamExposureMax, kBeamExposureDefault, min,
                         max, step, def, caps);
  }
  static HRESULT Set(LONG p, LONG value, LONG flags) {
    return PropertySet(p == CameraControl_Exposure, kBeamExposureMin, kBeamExposureMax, &vgr_sim_exposure, value,
                       flags);
  }
  static HRESULT Get(LONG p, LONG* value, LONG* flags) {
    return PropertyGet(p == CameraControl_Exposure, vgr_sim_exposure, value, flags);
  }
};

template <typename Interface, typename Offered>
STDMETHODIMP SimProperties<Interface, Offered>::QueryInterface(REFIID riid, void** out) {
  if (riid == Offered::Iid() && out) {
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  return owner_->QueryInterface(riid, out);
}
template <typename Interface, typename Offered>
STDMETHODIMP_(ULONG) SimProperties<Interface, Offered>::AddRef() {
  return owner_->AddRef();
}
template <typename Interface, typename Offered>
STDMETHODIMP_(ULONG) SimProperties<Interface, Offered>::Release() {
  return owner_->Release();
}

}  // namespace

int vgr_SetCameraFault(const char* kind) {
  CameraFault fault;
  if (!ParseCameraFault(kind, &fault)) return 1;
  vgr_camera_fault = fault;
  return 0;
}

IBaseFilter* CreateSimulatedCamera(int* failure) {
  if (failure) *failure = 0;
  SimCamera* camera = new (std::nothrow) SimCamera(vgr_camera_fault);
  if (!camera) return nullptr;
  const int code = camera->Init();
  if (code != 0) {
    if (failure && code == 30) *failure = 30;
    camera->Release();
    return nullptr;
  }
  return camera;
}

const char* vgr_CameraFaultKinds() { return kCameraFaultKinds; }
