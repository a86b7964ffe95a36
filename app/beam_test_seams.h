// Seams of the measurement loop for the application's tests; not part of the
// application's interface.
#pragma once

#include "app/pure/beam_analysis.h"

// When nonzero, the loop takes its stop path after this many analysed frames.
extern int beam_test_frame_limit;
// Called in every analysed pass right after the frame has been copied into
// image 0, with the run's state as that pass found it.
extern void (*beam_test_observer)(const BeamRun& state, const uint32_t* frame);
