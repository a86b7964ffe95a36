// The profiler's command-line options, read at start-up; the parsing is in
// app/pure/beam_options.cpp.
#include "core/platform.h"

#include "app/beam_app.h"
#include "app/pure/beam_options.h"

#include <vector>

std::wstring beam_log_readings;
double beam_pixel_size_um = 0;
IsoMethod beam_iso_method = IsoMethod::kRobust;

bool BeamTakeCommandLine() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  for (int i = 1; argv && i < argc; i++) args.push_back(argv[i]);
  if (argv) LocalFree(argv);
  BeamOptions options;
  const std::wstring problem = ParseBeamOptions(args, &options);
  if (!problem.empty()) {
    MessageBoxW(nullptr, problem.c_str(), L"VORNIX", MB_OK | MB_ICONERROR);
    return false;
  }
  beam_log_readings = options.logReadings;
  beam_pixel_size_um = options.pixelSizeUm;
  beam_iso_method = options.method;
  return true;
}
