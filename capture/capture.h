// Video capture through DirectShow: capture slots, graph building and
// teardown, the frame callback and camera properties in percent.
//
// Result codes of vgr_Open:
//   0 running, first frame arrived      1 slot number 8 or more
//   2 slot already running              3 no filter graph
//   4 no system device enumerator       5 video input category not enumerable (or empty)
//   6 a device gave no display name     7 the camera filter cannot be made or added
//   8 no plug-and-play video device     9 no device matched the selector
//  10 SetFiltergraph failed            11 no IAMStreamConfig on the capture pin
//  12 the camera refused the format    13 no ISampleGrabber
//  14 SetMediaType failed              15 the graph refused the grabber
//  16 camera and grabber do not connect  17 SetBufferSamples failed
//  18 SetOneShot failed                19 SetCallback failed
//  20 no IMediaEvent                   21 no IMediaControl
//  22 Run failed (three attempts)      24 no frame within 3000 ms (three attempts)
//  25 the capture graph builder cannot be created
//  26 the sample grabber filter cannot be created
//  27 GetFormat failed, or gave a type without a video info header
//  28 the frame buffer cannot be allocated
//  30 a replay is set and its path holds no readable picture
// Slots 1 to 7 exist in the table, but only slot 0 can be opened: opening
// another slot answers 29.
#pragma once

#include "core/platform.h"

#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>

struct ParsedOptions;  // core/pure/option_table.h

struct CaptureSlot {
  int32_t width;
  int32_t height;
  double frameRate;
  int32_t deviceSelector;
  GUID subtype;
  std::atomic<int32_t> running;
  int32_t result;
  uint8_t* frameBuffer;
  uint8_t* bufferAllocation;
  std::atomic<int32_t> frameBytes;
  std::atomic<double> sampleTime;
  int32_t propertyAvailable[17];
  // Interfaces held while the graph exists, released in vgr_ReleaseAll's
  // order. Those needed for one step only (the device enumerators and
  // monikers, the stream configuration, the two pins) live in that step.
  Microsoft::WRL::ComPtr<IGraphBuilder> graph;
  Microsoft::WRL::ComPtr<ICaptureGraphBuilder2> builder;
  Microsoft::WRL::ComPtr<IBaseFilter> camera;
  Microsoft::WRL::ComPtr<IBaseFilter> grabberFilter;
  Microsoft::WRL::ComPtr<ISampleGrabber> grabber;
  Microsoft::WRL::ComPtr<IMediaEvent> mediaEvent;
  Microsoft::WRL::ComPtr<IMediaControl> mediaControl;
  Microsoft::WRL::ComPtr<IAMVideoProcAmp> procAmp;
  Microsoft::WRL::ComPtr<IAMCameraControl> cameraControl;
  AM_MEDIA_TYPE grabberType;
  // Added to the record. Frames travel through three buffers of bufferBytes
  // each (bufferAllocation holds them one after the other), so the callback
  // never writes the buffer the application reads: it fills its spare, then
  // swaps it in as the newest whole frame; vgr_TakeFrame swaps the newest
  // whole frame out for the buffer it held before. frameBuffer points at the
  // newest whole frame.
  int32_t bufferBytes;
  // (frames published since the open << 2) | index of the newest whole frame's
  // buffer. The count rises with every frame, whatever its sample time; the
  // word keeps its low 30 bits.
  std::atomic<uint32_t> frameSequence;
  uint32_t framesPublished;  // streaming thread only: the whole count, wrapping at 2^32
  struct FrameRecord {
    int32_t bytes;       // the sample's length as the grabber gave it
    double sampleTime;
    uint32_t sequence;   // its number: 1 for the first frame after the open, wrapping at 2^32
    int64_t copiedAt;    // QueryPerformanceCounter when its copy was done
  } frameRecords[3];     // one per buffer, written with the buffer's frame
  int32_t spareBuffer;   // streaming thread only: the buffer BufferCB fills next
  int32_t heldBuffer;    // application thread only: the buffer vgr_TakeFrame handed out
  uint32_t takenSequence;  // application thread only: the number of the frame taken last
  HANDLE frameEvent;     // auto-reset; set by BufferCB after every frame
};

// Written by the application's thread (vgr_Open, vgr_Close), except the frame
// fields, which the streaming thread writes (BufferCB).
extern CaptureSlot captureSlots[8];
extern int vgr_deviceCount;
extern int vgr_comInitialized;

// The frame callback of the open graph. Its count is not kept (AddRef answers
// 2, Release 1); the graph builder deletes it once the graph has let go of it.
class vgr_SampleGrabberCB final : public ISampleGrabberCB {
 public:
  int32_t slot;
  std::atomic<double> lastTime;  // written by the application

  vgr_SampleGrabberCB();
  ~vgr_SampleGrabberCB();
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP SampleCB(double time, IMediaSample* sample) override;
  STDMETHODIMP BufferCB(double time, BYTE* buffer, long length) override;
};
extern vgr_SampleGrabberCB* vgr_callback;

// When set (command-line switch --simulated-camera), the device scan adds the
// built-in simulated camera as "Video Capture 0" instead of a real device.
extern std::atomic<int> vgr_simulated_camera;
// --camera-fault=KIND: the simulated camera misbehaves on purpose (stalls,
// frames of another size, a lost device, sample times of 0). Called at
// start-up, before any open. 0 done; 1 KIND is none of vgr_CameraFaultKinds()
// (nothing changes then).
int vgr_SetCameraFault(const char* kind);
// The accepted kinds, as a user reads them.
const char* vgr_CameraFaultKinds();

// --replay PATH: image files play as the camera, through the simulated
// camera's filter in place of its own picture. PATH is one picture file or a
// folder (its image files in name order, looping); each picture is resampled
// to the frame size by area averaging. The camera then runs at `fps` frames
// per second whatever rate an open asks. Called at start-up, before any open;
// an empty or null path ends the replay.
void vgr_SetReplay(const wchar_t* path, double fps);
// 1 while a replay is set.
int vgr_Replaying();
// The capture's command-line options (capture/pure/capture_options.h) as the
// program's option table parsed them, all judged right: --simulated-camera
// and --camera-fault=KIND in the order given, then the replay (--replay PATH,
// --replay-fps N). Called at start-up, before any open.
void vgr_TakeOptions(const ParsedOptions& options);

int vgr_Open(int slot, GUID subtype, double frameRate);
int vgr_Close();
int vgr_StopGraph();
void vgr_ReleaseAll();
IPin* vgr_FindPin(IBaseFilter* filter, PIN_DIRECTION direction);
int vgr_BuildGraph();
double vgr_GetValue(int property, int* mode = nullptr);
// 0 done, 1 slot 0 not running, 3 no gamma on the camera, 4 GetRange failed
// (or the camera's range is empty), 5 Set failed, 6 the percent is not a number.
int vgr_SetGamma(double percent);

// The frame hand-over for the application's thread (slot 0).
struct vgr_FrameView {
  const uint8_t* pixels;  // rows top-down; null unless the answer is kFrameNew
  int32_t bytes;          // the sample's length as the grabber gave it
  double sampleTime;
  uint32_t sequence;      // 1 for the first frame after the open, then one more per frame
  int64_t copiedAt;       // QueryPerformanceCounter when the callback had copied it
};
enum vgr_TakeResult {
  kFrameNotRunning = -1,  // slot 0 is not running (or no view was given)
  kFrameNone = 0,         // no frame since the one taken last
  kFrameNew = 1,          // a new whole frame of width x height x 4 bytes
  kFrameWrongLength = 2,  // a new frame of another length: bytes and time only
};
// Takes the newest frame published since the last call. A whole frame is
// handed over in place: view->pixels stays valid and unchanged (the callback
// never writes that buffer) until the next vgr_TakeFrame or vgr_Close, so a
// torn frame cannot happen. Frames that were replaced before they could be
// taken are skipped. A frame is new by its number, not by its sample time.
int vgr_TakeFrame(vgr_FrameView* view);
// Reads the graph's pending events (without waiting) and answers 1 when one
// of them says the camera is gone: EC_DEVICE_LOST for a removed device, or
// EC_ERRORABORT. 0 otherwise, and while slot 0 is not running.
int vgr_DeviceLost();
// Set by the callback after every frame (auto-reset): a wait on it wakes for
// the next frame. Null while slot 0 is not open.
HANDLE vgr_FrameEvent();
