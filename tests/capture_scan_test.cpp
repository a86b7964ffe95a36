// The device scan of the graph build with a stand-in for the system device
// enumerator: the plug-and-play filter, the selector, eight Next calls and no
// more, each failure's code, every moniker released after its turn, and the
// device count read anew on every open.
#include "core/platform.h"
#include "capture/capture.h"
#include "capture/capture_private.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// What a stand-in device does when the scan looks at it.
enum Binding {
  kBindsCamera,        // the simulated camera, which then offers no stream configuration (code 11)
  kBindFails,          // BindToObject fails
  kRefusesTheGraph,    // binds to a filter that will not join the graph
};

struct Device {
  std::wstring name;   // empty: GetDisplayName fails
  Binding binding;
};

// Counts references like a real object but is never freed by them: the test
// owns every stand-in and checks the counts after the scan.
class Counted {
 protected:
  ULONG Up() { return ULONG(++refs_); }
  ULONG Down() { return ULONG(--refs_); }

 public:
  long Refs() const { return refs_.load(); }

 private:
  std::atomic<long> refs_{1};
};

// A filter that refuses to join any graph, so AddFilter fails.
class Unjoinable final : public IBaseFilter, public Counted {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter) {
      *out = static_cast<IBaseFilter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Up(); }
  STDMETHODIMP_(ULONG) Release() override { return Down(); }
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP Stop() override { return S_OK; }
  STDMETHODIMP Pause() override { return S_OK; }
  STDMETHODIMP Run(REFERENCE_TIME) override { return S_OK; }
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
    *state = State_Stopped;
    return S_OK;
  }
  STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
    *clock = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
  STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
  STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_FAIL; }
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
};

class StandInMoniker final : public IMoniker, public Counted {
 public:
  explicit StandInMoniker(const Device& device) : device_(device) {}
  int binds = 0;
  Unjoinable unjoinable;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IMoniker) {
      *out = static_cast<IMoniker*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Up(); }
  STDMETHODIMP_(ULONG) Release() override { return Down(); }
  STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    if (device_.name.empty()) return E_FAIL;
    const size_t bytes = (device_.name.size() + 1) * sizeof(wchar_t);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    std::memcpy(*name, device_.name.c_str(), bytes);
    return S_OK;
  }
  STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** out) override {
    binds++;
    *out = nullptr;
    if (riid != IID_IBaseFilter) return E_NOINTERFACE;
    switch (device_.binding) {
      case kBindsCamera:
        *out = CreateSimulatedCamera();
        return *out ? S_OK : E_OUTOFMEMORY;
      case kRefusesTheGraph:
        unjoinable.AddRef();
        *out = static_cast<IBaseFilter*>(&unjoinable);
        return S_OK;
      case kBindFails:
        break;
    }
    return E_FAIL;
  }
  // The rest of IMoniker: never called by the scan.
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP Enum(BOOL, IEnumMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP IsEqual(IMoniker*) override { return S_FALSE; }
  STDMETHODIMP Hash(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
  STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
  STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP IsSystemMoniker(DWORD*) override { return S_FALSE; }

 private:
  Device device_;
};

// The monikers in order; a null entry is a turn whose Next fails.
class StandInMonikers final : public IEnumMoniker, public Counted {
 public:
  std::vector<StandInMoniker*> list;
  int nextCalls = 0;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IEnumMoniker) {
      *out = static_cast<IEnumMoniker*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Up(); }
  STDMETHODIMP_(ULONG) Release() override { return Down(); }
  STDMETHODIMP Next(ULONG count, IMoniker** out, ULONG* fetched) override {
    nextCalls++;
    if (count != 1) return E_INVALIDARG;
    if (fetched) *fetched = 0;
    if (position_ >= list.size()) return S_FALSE;
    StandInMoniker* m = list[position_++];
    if (!m) return E_FAIL;
    m->AddRef();
    *out = m;
    if (fetched) *fetched = 1;
    return S_OK;
  }
  STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumMoniker**) override { return E_NOTIMPL; }

 private:
  size_t position_ = 0;
};

class StandInDevices final : public ICreateDevEnum, public Counted {
 public:
  HRESULT answer = S_OK;   // of CreateClassEnumerator
  StandInMonikers monikers;
  GUID asked = GUID_NULL;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_ICreateDevEnum) {
      *out = static_cast<ICreateDevEnum*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Up(); }
  STDMETHODIMP_(ULONG) Release() override { return Down(); }
  STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
    asked = category;
    *out = nullptr;
    if (answer != S_OK) return answer;
    monikers.Reset();
    monikers.AddRef();
    *out = &monikers;
    return S_OK;
  }
};

// The machine the scan sees: the stand-ins, and whether the enumerator can be made.
StandInDevices* g_devices = nullptr;
bool g_no_enumerator = false;

HRESULT MakeStandIn(ICreateDevEnum** out) {
  *out = nullptr;
  if (g_no_enumerator || !g_devices) return REGDB_E_CLASSNOTREG;
  g_devices->AddRef();
  *out = g_devices;
  return S_OK;
}

const wchar_t kPnp[] = L"@device:pnp:\\\\?\\usb#vid_046d&pid_0825#cam";
const wchar_t kNotPnp[] = L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\legacy";

class DeviceScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  static void TearDownTestSuite() { CoUninitialize(); }
  void SetUp() override {
    vgr_simulated_camera.store(0);
    vgr_sim_fault.store(kSimNoStreamConfig);  // a camera that is found stops the build at code 11
    vgr_make_device_enumerator = MakeStandIn;
    g_no_enumerator = false;
  }
  void TearDown() override {
    vgr_make_device_enumerator = MakeSystemDeviceEnumerator;
    vgr_sim_fault.store(kSimNoFault);
    vgr_deviceCount = -1;
    for (StandInMoniker* m : monikers_) delete m;
    monikers_.clear();
    delete g_devices;
    g_devices = nullptr;
  }
  // The devices the next scans find; a device with the name "" gives no display name.
  void Plug(const std::vector<Device>& devices, std::vector<bool> nextFails = {}) {
    for (StandInMoniker* m : monikers_) delete m;
    monikers_.clear();
    delete g_devices;
    g_devices = new StandInDevices;
    size_t d = 0;
    for (size_t turn = 0; d < devices.size(); turn++) {
      if (turn < nextFails.size() && nextFails[turn]) {
        g_devices->monikers.list.push_back(nullptr);
        continue;
      }
      monikers_.push_back(new StandInMoniker(devices[d++]));
      g_devices->monikers.list.push_back(monikers_.back());
    }
  }
  // A build with the selector, as vgr_Open starts one (vgr_Open always passes -1).
  int Build(int selector) {
    CaptureSlot& s = captureSlots[0];
    s.width = 640;
    s.height = 480;
    s.frameRate = 30.0;
    s.subtype = MEDIASUBTYPE_RGB32;
    s.deviceSelector = selector;
    return vgr_BuildGraph();
  }
  // Which devices were bound, by index.
  std::vector<int> Bound() const {
    std::vector<int> out;
    for (size_t i = 0; i < monikers_.size(); i++)
      if (monikers_[i]->binds) out.push_back(int(i));
    return out;
  }
  // Every reference the scan took is given back.
  void ExpectNothingHeld() const {
    EXPECT_EQ(g_devices->Refs(), 1);
    EXPECT_EQ(g_devices->monikers.Refs(), 1);
    for (size_t i = 0; i < monikers_.size(); i++) {
      EXPECT_EQ(monikers_[i]->Refs(), 1) << "moniker " << i;
      EXPECT_EQ(monikers_[i]->unjoinable.Refs(), 1) << "filter of moniker " << i;
    }
    EXPECT_EQ(captureSlots[0].graph.Get(), nullptr);
    EXPECT_EQ(captureSlots[0].camera.Get(), nullptr);
    EXPECT_EQ(vgr_sim_filters_alive.load(), 0);
  }
  std::vector<StandInMoniker*> monikers_;
};

}  // namespace

TEST_F(DeviceScan, EachOutcomeOfTheScan) {
  const Device pnp{kPnp, kBindsCamera};
  const Device other{kNotPnp, kBindsCamera};
  struct Case {
    const char* name;
    std::vector<Device> devices;
    int selector;
    int code;
    int count;               // vgr_deviceCount after the build
    std::vector<int> bound;  // devices bound
    int nextCalls;           // 8, unless a failure ends the scan early
  } cases[] = {
      {"one camera", {pnp}, -1, 11, 1, {0}, 8},
      {"the first camera of three", {pnp, pnp, pnp}, -1, 11, 3, {0}, 8},
      {"only devices that are not plug-and-play", {other, other}, -1, 8, 0, {}, 8},
      {"no devices at all", {}, -1, 8, 0, {}, 8},
      {"selector 0 among others", {other, pnp, other, pnp, pnp}, 0, 11, 3, {1}, 8},
      {"selector 1 counts plug-and-play devices only", {other, pnp, other, pnp, pnp}, 1, 11, 3, {3}, 8},
      {"selector 2", {other, pnp, other, pnp, pnp}, 2, 11, 3, {4}, 8},
      {"selector beyond the devices", {pnp, pnp}, 2, 9, 2, {}, 8},
      {"a device without a display name", {pnp, Device{L"", kBindsCamera}}, 1, 6, -1, {}, 2},
      {"a device that does not bind", {other, Device{kPnp, kBindFails}, pnp}, -1, 7, -1, {1}, 2},
      {"a camera the graph refuses", {Device{kPnp, kRefusesTheGraph}, pnp}, -1, 7, -1, {0}, 1},
      {"a device that does not bind is passed over unless selected", {Device{kPnp, kBindFails}, pnp}, 1, 11, 2, {1},
       8},
  };
  for (const Case& c : cases) {
    Plug(c.devices);
    vgr_deviceCount = -1;
    EXPECT_EQ(Build(c.selector), c.code) << c.name;
    EXPECT_EQ(captureSlots[0].result, c.code) << c.name;
    EXPECT_EQ(vgr_deviceCount, c.count) << c.name;
    EXPECT_EQ(Bound(), c.bound) << c.name;
    EXPECT_TRUE(g_devices->asked == CLSID_VideoInputDeviceCategory) << c.name;
    EXPECT_EQ(g_devices->monikers.nextCalls, c.nextCalls) << c.name << ": Next calls";
    ExpectNothingHeld();
  }
}

TEST_F(DeviceScan, NoEnumeratorOrNoCategory) {
  struct Case {
    const char* name;
    bool noEnumerator;
    HRESULT answer;
    int code;
  } cases[] = {
      {"no system device enumerator", true, S_OK, 4},
      {"an empty category (S_FALSE)", false, S_FALSE, 5},
      {"the category fails", false, E_FAIL, 5},
      {"the category is out of memory", false, E_OUTOFMEMORY, 5},
  };
  for (const Case& c : cases) {
    Plug({Device{kPnp, kBindsCamera}});
    g_no_enumerator = c.noEnumerator;
    g_devices->answer = c.answer;
    vgr_deviceCount = -1;
    EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), c.code) << c.name;
    EXPECT_EQ(vgr_deviceCount, -1) << c.name << ": the scan never began";
    EXPECT_EQ(g_devices->monikers.nextCalls, 0) << c.name;
    EXPECT_EQ(Bound(), std::vector<int>{}) << c.name;
    ExpectNothingHeld();
  }
}

TEST_F(DeviceScan, ExactlyEightTurnsWhateverTheyGive) {
  const Device pnp{kPnp, kBindsCamera};
  // Nine cameras: the ninth is never seen, so selector 8 finds none.
  Plug(std::vector<Device>(9, pnp));
  EXPECT_EQ(Build(8), 9);
  EXPECT_EQ(vgr_deviceCount, 8);
  EXPECT_EQ(g_devices->monikers.nextCalls, 8);
  ExpectNothingHeld();
  // Turns whose Next fails give nothing, and the scan goes on after them.
  Plug({pnp, pnp}, {true, false, true, true});
  EXPECT_EQ(Build(1), 11);
  EXPECT_EQ(Bound(), std::vector<int>{1});
  EXPECT_EQ(vgr_deviceCount, 2);
  EXPECT_EQ(g_devices->monikers.nextCalls, 8);
  ExpectNothingHeld();
  // A camera found only in the eighth turn is still taken.
  Plug({pnp}, {true, true, true, true, true, true, true});
  EXPECT_EQ(Build(-1), 11);
  EXPECT_EQ(Bound(), std::vector<int>{0});
  ExpectNothingHeld();
}

TEST_F(DeviceScan, ACameraPluggedInAfterAFailedOpenIsFound) {
  Plug({Device{kNotPnp, kBindsCamera}});
  EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 8);
  EXPECT_EQ(vgr_deviceCount, 0);
  // The user plugs a camera in and presses Start again.
  vgr_sim_fault.store(kSimNoFault);
  Plug({Device{kNotPnp, kBindsCamera}, Device{kPnp, kBindsCamera}});
  EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 0);
  EXPECT_EQ(vgr_deviceCount, 1);
  EXPECT_EQ(Bound(), std::vector<int>{1});
  EXPECT_EQ(captureSlots[0].running.load(), 1);
  EXPECT_EQ(vgr_Close(), 0);
  ExpectNothingHeld();
}
