/*
 * Counts every call of the application's set-up and main, running the test's function when one is
 * set; otherwise main pumps events until a stop is requested.
 */
#include "support/test_app.h"

#include "core/vornix_core.h"

std::function<void()> test_app_setup;
std::function<void()> test_app_main;
std::atomic<int> test_app_setup_calls{0};
std::atomic<int> test_app_main_calls{0};

void VNX_ApplicationSetup() {
  ++test_app_setup_calls;
  if (test_app_setup) test_app_setup();
}

void VNX_ApplicationMain() {
  ++test_app_main_calls;
  if (test_app_main) {
    test_app_main();
    return;
  }
  while (!vnx_stop_request.load()) {
    VNX_DoEvents();
    Sleep(1);
  }
}
