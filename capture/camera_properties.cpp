// Camera properties in percent of the range the device reports. Numbers 0 to
// 9 are VideoProcAmp properties, 10 to 16 are 10 plus the CameraControl ones.
#include "core/platform.h"
#include "capture/capture_private.h"

#include "capture/pure/property_scale.h"

#include <cmath>

double vgr_GetValue(int property, int* mode) {
  CaptureSlot& s = captureSlots[0];
  if (property < 0 || property > 16) return -1.0;
  if (!s.running.load() || !s.camera || !s.propertyAvailable[property]) return -1.0;
  long min = 0, max = 0, step = 0, def = 0, caps = 0, value = 0, flags = 0;
  HRESULT hr;
  if (property < 10) {
    ComPtr<IAMVideoProcAmp> amp;
    if (!Got(s.camera->QueryInterface(IID_IAMVideoProcAmp, ComOut(amp)), amp)) return -1.0;
    hr = amp->GetRange(property, &min, &max, &step, &def, &caps);
    if (SUCCEEDED(hr)) hr = amp->Get(property, &value, &flags);
  } else {
    ComPtr<IAMCameraControl> control;
    if (!Got(s.camera->QueryInterface(IID_IAMCameraControl, ComOut(control)), control)) return -1.0;
    hr = control->GetRange(property - 10, &min, &max, &step, &def, &caps);
    if (SUCCEEDED(hr)) hr = control->Get(property - 10, &value, &flags);
  }
  // An empty range has no percent scale: it reads as unavailable.
  if (FAILED(hr) || max == min) return -1.0;
  if (mode) *mode = int(flags & 1);  // the Auto bit, the same in both property sets
  return PercentOfRange(value, min, max);
}

int vgr_SetGamma(double percent) {
  CaptureSlot& s = captureSlots[0];
  if (!s.running.load() || !s.camera) return 1;
  if (!s.propertyAvailable[VideoProcAmp_Gamma]) return 3;
  if (std::isnan(percent)) return 6;
  ComPtr<IAMVideoProcAmp> amp;
  if (!Got(s.camera->QueryInterface(IID_IAMVideoProcAmp, ComOut(amp)), amp)) return 3;
  long min = 0, max = 0, step = 0, def = 0, caps = 0;
  if (FAILED(amp->GetRange(VideoProcAmp_Gamma, &min, &max, &step, &def, &caps)) || max == min) return 4;
  const long v = ValueForPercent(percent, min, max);
  return FAILED(amp->Set(VideoProcAmp_Gamma, v, VideoProcAmp_Flags_Manual)) ? 5 : 0;
}
