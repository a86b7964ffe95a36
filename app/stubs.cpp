// Placeholder application until the beam application lands; delete this file then.
#include "core/vornix_core.h"
#include "app/beam_app.h"
int beam_test_frame_limit = 0;
void VNX_ApplicationSetup() {}
void VNX_ApplicationMain() {
  while (!vnx_stop_request.load()) { VNX_DoEvents(); Sleep(1); }
}
