// Runs of the beam application's main function inside an application test,
// as the worker thread runs it when the user presses Start.
#pragma once

#include "app/pure/beam_analysis.h"

#include <string>

// Once per test program: the runtime, the simulated camera and the
// application's windows as the set-up lays them out.
void SetUpProfilerOnSimulatedCamera();

using BeamObserver = void (*)(const BeamRun& state, const uint32_t* frame);

// Runs the main function until `frames` frames have been analysed (0: until
// Stop), with `observer` (may be null) called in every analysed pass. Answers
// what the run printed on text window 0.
std::string RunMain(int frames, BeamObserver observer);
