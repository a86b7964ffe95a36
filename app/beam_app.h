// The beam cross-section application: set-up (layout and buttons) and the
// measurement loop. Its maths lives in app/pure/beam_analysis.h.
#pragma once

#include "app/pure/beam_analysis.h"

struct vgr_FrameView;  // capture/capture.h

// Layout of the set-up function (positions from the work area's corner,
// client sizes).
enum : int {
  kBeamImageY = 516,       // image 1 ("along x") and the console
  kBeamRightX = 650,       // image 2 ("along y"), the console and the buttons
  kBeamButtonsY = 752,
  kBeamConsoleWidth = 300,
  kBeamConsoleHeight = 200,
  kBeamButtonsWidth = 300,
  kBeamButtonsHeight = 64,
};

// Buttons, numbered row by row.
enum : int { kButtonSave = 0, kButtonCorrection = 1, kButtonGamma = 2, kButtonExponent = 3 };

// The loop's frame hand-over: takes the newest frame of capture slot 0
// (vgr_TakeFrame) and measures it while copying it into image 0
// (CopyAndMeasureFrame). kMeasured: a new whole frame, now in image 0 and
// measured; *before (when given) is the run as it was. kNothing: no frame
// since the last one taken (the run and image 0 are left as they were).
// kWrongLength: a new frame that is not 640 x 480 x 4 bytes; kSkipped: a new
// frame while image 0 is not 640 x 480 x 32 bits; both leave the run and
// image 0 alone. *frame (when given) describes the frame taken.
enum class FrameHandOver { kNothing, kMeasured, kSkipped, kWrongLength };
FrameHandOver TakeAndMeasureFrame(BeamRun* run, BeamRun* before, vgr_FrameView* frame);

// The Save button: stores the frame in image 0 and the pass's readings and
// profiles under a name from the local time.
void SaveMeasurement(const BeamRun& run);
