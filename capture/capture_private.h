// Inside the capture module: slot reset, media type helpers and the built-in
// simulated camera (a DirectShow source filter of our own, never registered).
#pragma once

#include "core/platform.h"
#include "capture/capture.h"
#include "capture/pure/camera_fault.h"

#include <atomic>

using Microsoft::WRL::ComPtr;

// For calls that hand an interface out through a void**: the holder emptied
// first, then its address.
template <typename T>
void** ComOut(ComPtr<T>& holder) {
  return reinterpret_cast<void**>(holder.ReleaseAndGetAddressOf());
}
// Whether such a call gave an interface. A failed call (or a null answer)
// leaves the holder empty; whatever the callee left there is dropped, never
// released, as a careless driver may leave anything.
template <typename T>
bool Got(HRESULT hr, ComPtr<T>& holder) {
  if (SUCCEEDED(hr) && holder) return true;
  *holder.GetAddressOf() = nullptr;
  return false;
}

// The device scan asks this for the system device enumerator
// (CLSID_SystemDeviceEnum); tests put a stand-in in its place.
using DeviceEnumeratorMaker = HRESULT (*)(ICreateDevEnum** out);
HRESULT MakeSystemDeviceEnumerator(ICreateDevEnum** out);
extern DeviceEnumeratorMaker vgr_make_device_enumerator;

// mingw-w64's qedit.h declares the grabber's interfaces but not its class id;
// libstrmiids defines it.
EXTERN_C const CLSID CLSID_SampleGrabber;

// Clears a slot field by field (the record holds atomics, so no memset).
void ResetCaptureSlot(CaptureSlot* slot);
// The three frame buffers' roles and records as before the first frame.
void ResetFrameHandOver(CaptureSlot* slot);

// Media types handed out by DirectShow (and by the simulated camera).
void FreeMediaTypeContents(AM_MEDIA_TYPE* type);
void DeleteMediaTypeBlock(AM_MEDIA_TYPE* type);
// Deep copy into `out` (format block duplicated with CoTaskMemAlloc).
HRESULT CopyMediaTypeContents(AM_MEDIA_TYPE* out, const AM_MEDIA_TYPE* in);

// ---- simulated camera ----------------------------------------------------
// A new simulated camera filter, holding one reference; null when out of memory.
IBaseFilter* CreateSimulatedCamera();

// The camera device's own state: its settings outlive any one filter object,
// as a real camera keeps what it was set to.
extern std::atomic<long> vgr_sim_gamma;     // 0..500, default 100
extern std::atomic<long> vgr_sim_exposure;  // -13..-1, default -6
void ResetSimulatedCameraSettings();

// Fault switches for tests: how the simulated camera misbehaves.
enum SimulatedCameraFault {
  kSimNoFault = 0,
  kSimNoFrames = 1,       // runs, but never delivers a frame
  kSimRefuseStart = 2,      // Pause and Run fail: the graph cannot start
  kSimRefuseFormat = 3,   // SetFormat fails
  kSimNoStreamConfig = 4, // the capture pin offers no IAMStreamConfig
  kSimRefuseGetFormat = 5,
  kSimGammaRangeEmpty = 6,  // gamma reports min = max
  kSimGammaRangeFails = 7,  // gamma's GetRange fails
  kSimGammaSetFails = 8,    // setting gamma fails
};
extern std::atomic<int> vgr_sim_fault;
// The fault the next simulated camera made shows (--camera-fault, or a test).
// Written only while no camera is open; each camera keeps its own copy.
extern CameraFault vgr_camera_fault;

// Bookkeeping that lets tests see that nothing outlives a close.
extern std::atomic<long> vgr_sim_filters_alive;    // filter objects not yet freed
extern std::atomic<long> vgr_sim_filters_created;  // every filter ever made
extern std::atomic<long> vgr_sim_threads_alive;    // streaming threads not yet ended
extern std::atomic<long> vgr_callbacks_alive;      // vgr_SampleGrabberCB objects not yet freed
