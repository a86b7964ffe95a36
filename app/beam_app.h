// The beam cross-section application: set-up (layout and buttons) and the
// measurement loop. Its maths lives in app/pure/beam_analysis.h.
#pragma once

#include "app/pure/beam_analysis.h"

// Set by tests: when nonzero, the loop takes its stop path after this many
// analysed frames.
extern int beam_test_frame_limit;
// Set by tests: called in every analysed pass right after the frame has been
// copied into image 0, with the run's state as that pass found it.
extern void (*beam_test_observer)(const BeamRun& state, const uint32_t* frame);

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

// The loop's frame hand-over: measures the newest frame of capture slot 0
// (CopyAndMeasureFrame) while copying it into image 0, unless its sample time
// is *last_time. kMeasured: a whole frame, never one the capture thread was
// writing meanwhile; *last_time is its time, and *before (when given) the
// run as it was. kNothing: no new frame, or every attempt overlapped a new
// one (the run is left as it was). kSkipped: a frame that is not 640 x 480 x 4
// bytes, or an image 0 that is not 640 x 480 x 32 bits; its time is taken.
enum class FrameHandOver { kNothing, kMeasured, kSkipped };
FrameHandOver TakeAndMeasureFrame(BeamRun* run, double* last_time, BeamRun* before);

// The Save button: stores the frame in image 0 and the pass's readings and
// profiles under a name from the local time.
void SaveMeasurement(const BeamRun& run);
