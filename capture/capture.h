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
// Slots 1 to 7 exist in the table, but only slot 0 can be opened: opening
// another slot answers 29.
#pragma once

#include "core/platform.h"

#include <dshow.h>
#include <qedit.h>

#include <atomic>
#include <cstdint>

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
  IGraphBuilder* graph;
  ICaptureGraphBuilder2* builder;
  IBaseFilter* camera;
  IBaseFilter* grabberFilter;
  ISampleGrabber* grabber;
  IMediaEvent* mediaEvent;
  IMediaControl* mediaControl;
  IAMStreamConfig* streamConfig;
  ICreateDevEnum* deviceEnum;
  IEnumMoniker* monikerEnum;
  IMoniker* moniker;
  IPin* outPin;
  IPin* inPin;
  IAMVideoProcAmp* procAmp;
  IAMCameraControl* cameraControl;
  AM_MEDIA_TYPE grabberType;
  // Added to the record: even while no frame is being written, odd while
  // BufferCB writes one (see vgr_CopyLatestFrame); and the frame buffer's size.
  std::atomic<uint32_t> frameSequence;
  int32_t bufferBytes;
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

// The frame hand-over for the application's thread: copies the newest whole
// frame of slot 0 (rows top-down, as in frameBuffer) into dest, never one that
// BufferCB is still writing, and stores its sample time in *sampleTime (when
// given). Answers the number of bytes copied (> 0); 0 when no frame has
// arrived yet; -1 when slot 0 is not running; -2 when dest is null or capacity
// is smaller than the frame (nothing is copied, *sampleTime is not written);
// -3 when every attempt overlapped a new frame (practically never at camera
// rates; try again). A caller compares the sample time with the one it took
// last to see whether the frame is new.
int vgr_CopyLatestFrame(void* dest, int capacity, double* sampleTime);
