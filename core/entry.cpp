// The process entry of beam.exe.
#include "core/platform.h"
#include "core/vornix_core.h"

#include "capture/capture.h"
#include "workbench/workbench.h"
// After the capture headers: <string> before them turns swprintf into strsafe's deprecation.
#include "app/beam_options.h"

#include <cwchar>

namespace {

// --camera-fault=KIND: the simulated camera's fault. A KIND it does not know
// is said in a message box; answers false then.
bool TakeCameraFault(const wchar_t* kind) {
  char narrow[256];
  // Too long to be a kind: refused whole, never cut into one.
  const bool fits = wcslen(kind) < 128;
  if (fits) WideToAnsi(kind, narrow, int(sizeof narrow));
  if (fits && vgr_SetCameraFault(narrow) == 0) return true;
  wchar_t kinds[128];
  AnsiToWide(vgr_CameraFaultKinds(), kinds, 128);
  wchar_t text[512];
  swprintf(text, 512, L"Unknown camera fault \"%.128ls\".\nAccepted kinds: %ls", kind, kinds);
  MessageBoxW(nullptr, text, L"VORNIX", MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  static const wchar_t kFaultOption[] = L"--camera-fault=";
  const size_t faultPrefix = sizeof kFaultOption / sizeof kFaultOption[0] - 1;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool ok = true;
  for (int i = 1; argv && i < argc && ok; i++) {
    if (wcscmp(argv[i], L"--simulated-camera") == 0) vgr_simulated_camera.store(1);
    if (wcsncmp(argv[i], kFaultOption, faultPrefix) == 0) ok = TakeCameraFault(argv[i] + faultPrefix);
  }
  if (ok) ok = vgr_TakeReplayOptions(argc, argv);
  if (argv) LocalFree(argv);
  if (!ok) return 2;
  // The profiler's own options (the readings log, the pixel size).
  if (!BeamTakeCommandLine()) return 2;
  VnxRegisterWorkbench();
  VnxSetApplication(VNX_ApplicationSetup, VNX_ApplicationMain);
  return VnxEntry(instance);
}
