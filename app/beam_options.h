// The profiler's options (app/pure/beam_options.h), read at start-up before
// the worker thread starts and only read afterwards.
#pragma once

#include "app/pure/iso_analysis.h"

#include <string>

extern std::wstring beam_log_readings;   // empty: no readings log
extern double beam_pixel_size_um;        // 0: no pixel size
extern IsoMethod beam_iso_method;        // how the ISO readings are made
// Reads them from the command line; a bad value is said in a message box
// naming it, and the answer is false (the program then exits with code 2).
bool BeamTakeCommandLine();
