// Inside the capture module: slot reset, media type helpers and the built-in
// simulated camera (a DirectShow source filter of our own, never registered).
#pragma once

#include "core/platform.h"
#include "capture/capture.h"
#include "capture/pure/camera_fault.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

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
// A new simulated camera filter, holding one reference; null when it cannot be
// made. *failure (when given) says why: 30 when a replay is set and its path
// holds no readable picture, 0 otherwise (out of memory).
IBaseFilter* CreateSimulatedCamera(int* failure = nullptr);

// ---- replay ------------------------------------------------------------------
// Set at start-up by vgr_SetReplay (--replay, --replay-fps), before any open.
extern std::wstring vgr_replay_path;
extern std::atomic<double> vgr_replay_fps;

// The pictures a replaying camera shows: its files decoded and resampled to
// the frame size when the camera is made, then handed out in turn, looping.
// Used by the camera's streaming thread only, once open.
class ReplayPictures {
 public:
  // Lists the files of `path` (the file itself, or a folder's image files in
  // name order) and decodes them; unreadable ones are left out. 0, or 30 when
  // no readable picture is left.
  int Open(const std::wstring& path, int width, int height);
  // Writes the next picture: `top` is the first byte of the top row, `stride`
  // the byte step to the row below (negative for bottom-up rows).
  void Next(uint8_t* top, long stride);
  size_t Held() const { return held_.size(); }

 private:
  bool Decode(const std::wstring& file, std::vector<uint32_t>* out) const;
  int width_ = 0, height_ = 0;
  std::vector<std::vector<uint32_t>> held_;  // decoded at Open, rows top-down
  std::vector<std::wstring> later_;          // files past the held ones, decoded in turn
  std::vector<uint32_t> scratch_;            // the later file now playing
  size_t next_ = 0;                          // turn: held_ first, then later_
};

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
