/*
 * Runs the beam application for tests: set-up brings up the runtime with the simulated camera on,
 * and each run sets the frame-limit and observer seams, logs text window 0, calls the main
 * function, then clears the seams and flags again.
 */
#include "core/platform.h"

#include "support/beam_run.h"

#include "app/beam_test_seams.h"
#include "capture/capture.h"
#include "core/vornix_core.h"
#include "support/console_log.h"
#include "support/test_runtime.h"

void SetUpProfilerOnSimulatedCamera() {
  VnxTestInit();
  vgr_simulated_camera.store(1);
  VNX_ApplicationSetup();
  PumpFor(50);
}

std::string RunMain(int frames, BeamObserver observer) {
  beam_test_frame_limit = frames;
  beam_test_observer = observer;
  StartConsoleLog();
  vnx_stop_request.store(0);
  vnx_running.store(1);
  VNX_ApplicationMain();
  vnx_running.store(0);
  vnx_stop_request.store(0);
  beam_test_frame_limit = 0;
  beam_test_observer = nullptr;
  PumpFor(20);
  return StopConsoleLog();
}
