// The process entry of beam.exe.
#include "core/platform.h"
#include "core/vornix_core.h"

#include "capture/capture.h"

#include <cwchar>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; i++) {
    if (wcscmp(argv[i], L"--simulated-camera") == 0) vgr_simulated_camera.store(1);
  }
  if (argv) LocalFree(argv);
  return VnxEntry(instance);
}
