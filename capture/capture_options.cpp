// The capture's command-line options (capture/pure/capture_options.h), taken
// from the parsed command line at start-up, before the program starts.
#include "core/platform.h"
#include "capture/capture.h"

#include "capture/pure/capture_options.h"
#include "capture/pure/replay_files.h"

void vgr_TakeOptions(const ParsedOptions& options) {
  // The camera and its fault in the order given, as each was met.
  for (const OptionValue& v : options.values) {
    if (v.name == kOptionSimulatedCamera) vgr_simulated_camera.store(1);
    if (v.name == kOptionCameraFault) vgr_SetCameraFault(v.narrow.c_str());
  }
  const OptionValue* path = options.Last(kOptionReplay);
  const OptionValue* fps = options.Last(kOptionReplayFps);
  if (path) vgr_SetReplay(path->text.c_str(), fps ? fps->number : kReplayDefaultFps);
}
