// Video capture through DirectShow: capture slots, graph building and
// teardown, the frame callback and camera properties in percent.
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
};

extern CaptureSlot captureSlots[8];
extern int vgr_deviceCount;
extern int vgr_comInitialized;

class vgr_SampleGrabberCB : public ISampleGrabberCB {
 public:
  int32_t slot;
  std::atomic<double> lastTime;

  vgr_SampleGrabberCB();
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
int vgr_SetGamma(double percent);
