// The profiler's command-line options, taken at start-up; the table and the
// parsing are in app/pure/beam_options.cpp.
#include "core/platform.h"

#include "app/beam_app.h"
#include "app/pure/beam_options.h"

std::wstring beam_log_readings;
double beam_pixel_size_um = 0;
IsoMethod beam_iso_method = IsoMethod::kRobust;
std::vector<std::wstring> beam_frame_timing_files;

void BeamTakeOptions(const ParsedOptions& parsed) {
  const BeamOptions options = BeamOptionsFrom(parsed);
  beam_log_readings = options.logReadings;
  beam_pixel_size_um = options.pixelSizeUm;
  beam_iso_method = options.method;
  beam_frame_timing_files = options.frameTiming;
}
