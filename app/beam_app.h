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

// The Save button: stores the frame in image 0 and the pass's readings and
// profiles under a name from the local time.
void SaveMeasurement(const BeamRun& run);
