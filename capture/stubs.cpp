// Placeholders for the capture module until it lands; delete this file then.
#include "core/platform.h"
#include "capture/capture.h"

CaptureSlot captureSlots[8];
int vgr_deviceCount = -1;
int vgr_comInitialized = 0;
vgr_SampleGrabberCB* vgr_callback = nullptr;
std::atomic<int> vgr_simulated_camera{0};
int vgr_Open(int slot, GUID, double) { return slot >= 8 ? 1 : 5; }
int vgr_Close() { return 1; }
int vgr_StopGraph() { return 1; }
void vgr_ReleaseAll() {}
IPin* vgr_FindPin(IBaseFilter*, PIN_DIRECTION) { return nullptr; }
int vgr_BuildGraph() { return 5; }
double vgr_GetValue(int, int*) { return -1.0; }
int vgr_SetGamma(double) { return 1; }
