// The measurement loop: the application's main function. Opens the camera,
// then for every new frame copies it into image 0, measures the beam, draws
// the readings and both profile plots, serves the buttons and draws the centre
// cross, until the user presses Stop. The maths is in app/pure/; this file only
// hands it image memory and serves windows and buttons.
#include "core/platform.h"

#include "app/beam_app.h"
#include "boxes/boxes.h"
#include "capture/capture.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "text/text_window.h"

#include <atomic>
#include <cstdio>
#include <memory>

int beam_test_frame_limit = 0;
void (*beam_test_observer)(const BeamRun& state, const uint32_t* frame) = nullptr;

namespace {

// Image n's pixels when it is the 32-bit image of the size the loop writes
// into; null otherwise (the user may have resized it or made it 8-bit), and
// then that image is left undrawn.
uint32_t* PixelsOf(unsigned n, int width, int height) {
  if (n >= 256) return nullptr;
  const ImageRecord& r = vnx_images[n];
  if (!r.in_use || r.bits != 32 || r.width != width || r.height != height) return nullptr;
  return vnx_pixels32[n];
}

void InvalidateImage(unsigned n) {
  if (n < 256 && vnx_images[n].in_use && vnx_images[n].window)
    InvalidateRect(vnx_images[n].window, nullptr, FALSE);
}

// Only image n itself is cleared: when it is gone, the select fails and the
// current image is some other one, which must not lose its picture.
void SelectAndClear(unsigned n) {
  VNX_SelectImage(n);
  if (vnx_current_image == n && vnx_images[n].in_use) {
    VNX_ClearImage(n);
    InvalidateImage(n);
  }
}

void SetCaption(int index, const char* text) {
  if (vnx_button_box && index < vnx_button_count) VNX_SetButtonBoxTitle(index, text);
}

// Reads a press counter and clears it in one step; any count is one press.
bool TakePress(int index) {
  if (!vnx_button_box || index >= vnx_button_count) return false;
  int presses = vnx_button_pressed[index];
  vnx_button_pressed[index] = 0;
  return presses != 0;
}

// What the scan changes in a run, kept so a torn read can be undone.
struct ScanFields {
  int max, min, centreValid, cx, cy;
  int64_t w, wx, wy;
};

ScanFields SaveScan(const BeamRun& r) { return {r.max, r.min, r.centreValid, r.cx, r.cy, r.w, r.wx, r.wy}; }

void RestoreScan(BeamRun* r, const ScanFields& f) {
  r->max = f.max;
  r->min = f.min;
  r->centreValid = f.centreValid;
  r->cx = f.cx;
  r->cy = f.cy;
  r->w = f.w;
  r->wx = f.wx;
  r->wy = f.wy;
}

}  // namespace

// The copy into image 0 is made by the scan itself, so the frame is read
// once. The capture slot's sequence number is odd while a frame is being
// written and changes with every frame (capture/capture.h); an attempt that
// saw it change read a torn frame, is undone and tried again.
FrameHandOver TakeAndMeasureFrame(BeamRun* run, double* last_time, BeamRun* before) {
  CaptureSlot& slot = captureSlots[0];
  if (!slot.running.load()) return FrameHandOver::kNothing;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint32_t sequence = slot.frameSequence.load(std::memory_order_acquire);
    if (sequence & 1) {
      SwitchToThread();   // a frame is being written; it takes well under a millisecond
      continue;
    }
    const double time = slot.sampleTime.load(std::memory_order_relaxed);
    if (time == *last_time) return FrameHandOver::kNothing;
    const uint32_t* source = reinterpret_cast<const uint32_t*>(slot.frameBuffer);
    uint32_t* image0 = PixelsOf(0, kBeamWidth, kBeamHeight);
    if (!source || !image0 || slot.frameBytes.load(std::memory_order_relaxed) != int32_t(kFrameBytes) ||
        slot.bufferBytes < int32_t(kFrameBytes)) {
      *last_time = time;
      return FrameHandOver::kSkipped;
    }
    if (before) *before = *run;
    const ScanFields saved = SaveScan(*run);
    CopyAndMeasureFrame(run, source, image0);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.frameSequence.load(std::memory_order_relaxed) == sequence) {
      *last_time = time;
      if (vgr_callback) vgr_callback->lastTime.store(time);
      return FrameHandOver::kMeasured;
    }
    RestoreScan(run, saved);
  }
  return FrameHandOver::kNothing;   // the next pass tries again
}

namespace {

void ServeCorrectionSwitch(BeamRun* run) {
  run->gcOn = run->gcOn ? 0 : 1;
  SetCaption(kButtonCorrection, run->gcOn ? "gc on" : "gc off");
}

void ServeCameraGamma() {
  double p = vgr_GetValue(5);
  EnsureTextWindow();  // the prompt needs a console: console 0 may have been closed
  VNX_Printf("gamma is now %5.2lf\nInput gamma: ", p / 20);
  char line[256] = "";  // stays empty when the input is cancelled
  VNX_Input(line);
  double d = 0.0;
  // A line without a number leaves the camera's gamma alone.
  if (std::sscanf(line, "%lf", &d) == 1 && d > 0.05 && d < 20.0) vgr_SetGamma(d * 20);
  p = vgr_GetValue(5);
  char caption[256];
  std::snprintf(caption, sizeof caption, "gamma %5.2lf", p / 20);
  SetCaption(kButtonGamma, caption);
}

void ServeExponent(BeamRun* run) {
  EnsureTextWindow();
  VNX_Printf("gc is now %5.2lf\nInput gc: ", run->gc);
  char line[256] = "";
  VNX_Input(line);
  double gc = run->gc;
  std::sscanf(line, "%lf", &gc);
  BeamSetExponent(run, gc);
  char caption[256];
  std::snprintf(caption, sizeof caption, "gc %5.2lf", run->gc);
  SetCaption(kButtonExponent, caption);
}

// The rest of an analysed pass, from the readings to the repaint; the frame
// is in image 0 and measured. previous_dx, previous_dy: the last pass's widths.
void FinishPass(BeamRun* run, int previous_dx, int previous_dy) {
  uint32_t* image0 = PixelsOf(0, kBeamWidth, kBeamHeight);

  SelectAndClear(1);
  uint32_t* image1 = PixelsOf(1, kBeamWidth, kPlotDepth);
  if (image1) {
    vnx_tx = 0;
    vnx_tx0 = 0;
    vnx_ty = 20;
    VNX_ImagePrintf("max: %3d, min: %3d\n", run->max, run->min);
    VNX_ImagePrintf(" dx: %3d,  dy: %3d\n", previous_dx, previous_dy);
  }
  SelectAndClear(2);
  uint32_t* image2 = PixelsOf(2, kPlotDepth, kBeamHeight);

  if (image0) MeasureBands(run, image0);
  if (image1) DrawPlotX(*run, image1);
  if (image2) DrawPlotY(*run, image2);

  if (TakePress(kButtonSave)) SaveMeasurement(*run);
  if (TakePress(kButtonCorrection)) ServeCorrectionSwitch(run);
  if (TakePress(kButtonGamma)) ServeCameraGamma();
  if (TakePress(kButtonExponent)) ServeExponent(run);

  // A button's console dialogue pumps messages: image 0 may have changed meanwhile.
  image0 = PixelsOf(0, kBeamWidth, kBeamHeight);
  if (image0) DrawCentreCross(image0, run->cx, run->cy);
  for (unsigned n = 0; n < 256; ++n) InvalidateImage(n);
}

}  // namespace

void VNX_ApplicationMain() {
  std::unique_ptr<BeamRun> run(new BeamRun);
  BeamRunReset(run.get());
  // A run starts with the switch off and the exponent 2.2; the captions say so.
  SetCaption(kButtonCorrection, "gc off");
  SetCaption(kButtonExponent, "gc  2.20");
  vnx_tc = kColourReadings;

  VNX_Printf("initializing...");
  int r = vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0);
  if (r != 0) {
    VNX_Printf("Error %d\n", r);
    return;
  }
  VNX_Printf("started\n");
  // A property the camera lacks leaves the mode unwritten: it reads 0 then.
  int mode = 0;
  double g = vgr_GetValue(5, &mode);
  VNX_Printf("gamma: %lf mode: %d\n", g / 20, mode);
  mode = 0;
  double e = vgr_GetValue(14, &mode);
  VNX_Printf("exposure: %lf mode: %d\n", e, mode);

  double last_time = vgr_callback ? vgr_callback->lastTime.load() : 0.0;
  int analysed = 0;
  std::unique_ptr<BeamRun> before(beam_test_observer ? new BeamRun : nullptr);
  VNX_DoEvents();
  while (!vnx_stop_request.load()) {
    const int previous_dx = run->dx, previous_dy = run->dy;
    if (TakeAndMeasureFrame(run.get(), &last_time, before.get()) == FrameHandOver::kMeasured) {
      if (beam_test_observer) beam_test_observer(*before, PixelsOf(0, kBeamWidth, kBeamHeight));
      FinishPass(run.get(), previous_dx, previous_dy);
      ++analysed;
    } else {
      // Nothing new: wait for a message, at most a millisecond, rather than
      // spin a core the capture thread needs.
      MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    VNX_DoEvents();
    if (beam_test_frame_limit > 0 && analysed >= beam_test_frame_limit) break;
  }

  vgr_Close();
  VNX_Printf("stopped\n");
}
