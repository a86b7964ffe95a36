/*
 * Brings the library up once per process for tests and gives them pumping helpers. Initialisation
 * registers the program and classes, then creates a main window whose procedure records key-down
 * and command messages into a mutex-guarded list that tests read or clear. PumpFor and PumpUntil
 * drive VNX_DoEvents on the calling thread. EndDialogueThread uses PumpUntil to serve posted
 * requests while a dialogue thread winds down, then joins it.
 */
#include "support/test_runtime.h"

#include "boxes/boxes.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "text/text_window.h"
#include "workbench/workbench.h"

#include <cstdio>
#include <mutex>

namespace {

std::vector<RecordedMessage> g_messages;
std::mutex g_messages_lock;

// Only WM_KEYDOWN and WM_COMMAND are recorded and answered with 0; every other message gets
// default handling.
LRESULT CALLBACK StandInMainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN || m == WM_COMMAND) {
    std::lock_guard<std::mutex> hold(g_messages_lock);
    g_messages.push_back({m, wp});
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

void VnxTestRegisterProgram() {
  VnxRegisterWorkbench();
  VnxSetApplication(VNX_ApplicationSetup, VNX_ApplicationMain);
}

void VnxTestInit() {
  // A function-local flag makes each later call return at once, so GDI+ startup, registration and
  // the main window happen only once.
  static bool done = false;
  if (done) return;
  done = true;
  vnx_hinstance = GetModuleHandleW(nullptr);
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&vnx_gdiplus_token, &input, nullptr);
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  // Milliseconds per performance-counter tick; a 10 MHz counter, for example, gives 1000 /
  // 10000000 = 0.0001.
  vnx_ms_per_count = 1000.0 / double(f.QuadPart);
  VnxTestRegisterProgram();
  VnxInitTables();
  VnxReadFolders();
  swprintf(vnx_main_class, 11, L"vornix_mw%d", 9);
  VnxRegisterClasses(vnx_hinstance);

  WNDCLASSW wc{};
  wc.lpfnWndProc = StandInMainProc;
  wc.hInstance = vnx_hinstance;
  wc.lpszClassName = L"vnx_test_main";
  RegisterClassW(&wc);
  VNXMAINWINDOW = CreateWindowExW(0, L"vnx_test_main", L"test main", WS_OVERLAPPED, 0, 0, 100, 50,
                                  nullptr, nullptr, vnx_hinstance, nullptr);
  HDC dc = GetDC(VNXMAINWINDOW);
  vnx_bits_per_pixel = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(VNXMAINWINDOW, dc);
}

std::vector<RecordedMessage> TestMainWindowMessages() {
  std::lock_guard<std::mutex> hold(g_messages_lock);
  return g_messages;
}

void ClearTestMainWindowMessages() {
  std::lock_guard<std::mutex> hold(g_messages_lock);
  g_messages.clear();
}

void PumpFor(int ms) {
  DWORD start = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right even when the tick count wraps around.
  while (GetTickCount() - start < DWORD(ms)) {
    VNX_DoEvents();
    Sleep(1);
  }
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    // On timeout it answers done() once more, so a condition met during the last pump still counts
    // as success.
    if (GetTickCount() - start > DWORD(ms)) return done();
    VNX_DoEvents();
    Sleep(1);
  }
  return true;
}

void EndDialogueThread(std::thread& thread, const std::function<bool()>& returned) {
  if (!returned()) {
    vnx_input_busy.store(0);
    vnx_quit.store(1);
    WakeLineInput();
    const bool ended = PumpUntil([&] {
      // This thread plays the worker, so a request the dialogue thread already posted is served
      // here; otherwise the dialogue could wait on it forever.
      if (vnx_request.code.load() != 0) VNX_ServeRequest();
      return returned();
    }, 5000);
    vnx_quit.store(0);
    if (!ended) {
      fprintf(stderr, "A main-window dialogue did not return once exit began: stopping the test program.\n");
      fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }
  thread.join();
}

std::string WindowTextOf(HWND window) {
  wchar_t buffer[1024];
  int n = GetWindowTextW(window, buffer, 1024);
  char out[4096];
  int m = WideCharToMultiByte(CP_UTF8, 0, buffer, n, out, sizeof out, nullptr, nullptr);
  return std::string(out, out + m);
}

SIZE ClientSizeOf(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}
