// The beam cross-section application: set-up (layout and buttons) and the
// measurement loop. Its maths lives in app/pure/beam_analysis.h.
#pragma once

// Set by tests: when nonzero, the loop returns after this many analysed frames.
extern int beam_test_frame_limit;
