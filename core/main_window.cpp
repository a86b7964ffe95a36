// The main window: its creation, run-control keys and commands, the context
// menu, paste and dropped files.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "core/core_private.h"

#include "image/image.h"
#include "text/text_window.h"

#include <cstdio>

// ---- main window handlers ---------------------------------------------------------------

namespace {

void OnCreate(HWND window) {
  VNXMAINWINDOW = window;  // the worker's windows are owned by it from the first
  vnx_status_window = CreateWindowExW(0, L"STATIC", L"Ready", WS_CHILD | WS_VISIBLE, 0, 6, 234, 20, window,
                                      HMENU(UINT_PTR(IDC_STATUS_LINE)), vnx_hinstance, nullptr);
  // Drop into place: 28 steps of 20 ms, two small bounces, 55 pixels in all.
  static const int dy[28] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -6, -5, -4, -3,
                             -2, -1, 1, 2, 3, 4, 5, 6, -3, -2, -1, 1, 2, 3};
  uint32_t t = MillisecondClock();
  for (int i = 0; i < 28; i++) {
    RECT r;
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, r.left, r.top + dy[i], 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    while (MillisecondClock() - t < 20) {
    }
    t = MillisecondClock();
  }
  while (MillisecondClock() - t < 500) {
  }
  HDC dc = GetDC(window);
  vnx_bits_per_pixel = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(window, dc);
  vnx_worker_thread = CreateThread(nullptr, 0, WorkerThreadProc, nullptr, 0, &vnx_worker_thread_id);
}

// Start and Stop only ask: the worker starts the application's main function
// when idle, and that function returns when it sees the stop request.
void AskToStart() {
  if (!vnx_running.load()) vnx_start_request.store(1);
  VnxWakeWorker();
}

void AskToStop() {
  vnx_stop_request.store(1);
  VnxWakeWorker();
}

void ShowMainContextMenu(HWND window) {
  if (vnx_picking.load()) return;
  TrackMenuAtCursor(window, BuildMainContextMenu());
}

void PasteAsNewImage() {
  if (vnx_running.load()) return;
  RGBQUAD colours[256];
  int count = 0;
  HBITMAP bitmap = GetClipboardBitmap(colours, &count);
  if (!bitmap) return;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  for (int n = 0; n < 256; n++) {
    char title[16];
    snprintf(title, sizeof title, "%03d", n);
    const int created = RequestCreateImage(n, title, info.bmWidth, info.bmHeight, 32);
    if (created == REQ_NOT_SERVED) break;  // exit began meanwhile
    if (created == 0) {
      // Served, the worker draws the bitmap and deletes it.
      if (RequestPasteBitmap(bitmap) == REQ_NOT_SERVED) break;
      RequestRedrawImage(n);
      VNX_PreviousImage();
      return;
    }
  }
  DeleteObject(bitmap);
}

void OnDropFiles(HDROP drop) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  int n = 0;
  for (UINT i = 0; i < count && !VnxExitBegun(); i++) {
    wchar_t name[260];
    if (!DragQueryFileW(drop, i, name, 260)) continue;
    wchar_t full[260];
    wchar_t* file_part = nullptr;
    DWORD len = GetFullPathNameW(name, 260, full, &file_part);
    if (len == 0 || len >= 260 || !file_part || !*file_part) continue;
    UINT width = 0, height = 0;
    {
      Gdiplus::Image picture(full);
      if (picture.GetLastStatus() == Gdiplus::Ok) {
        width = picture.GetWidth();
        height = picture.GetHeight();
      }
    }
    char full_a[260], file_a[260];
    WideToAnsi(full, full_a, 260);
    WideToAnsi(file_part, file_a, 260);
    if (width == 0 || height == 0) continue;
    while (n < 256) {
      char title[300];
      snprintf(title, sizeof title, "%03d %.255s", n, file_a);
      int result = RequestCreateImage(n, title, int(width), int(height), 32);
      n++;
      if (result == 0) {
        RequestLoadFile(n - 1, full_a);
        RequestRedrawImage(n - 1);
        VNX_PreviousImage();
        break;
      }
      if (result != 1) break;
    }
  }
  DragFinish(drop);
}

void OnCommand(HWND window, int id) {
  // A command queued behind the way out: the worker is gone or going.
  if (VnxExitBegun()) return;
  switch (id) {
    case IDM_START:
      AskToStart();
      break;
    case IDM_STOP:
      AskToStop();
      break;
    case IDM_EXIT:
      VnxExitSequence();
      break;
    case IDM_WINDOW_INFO: {
      int t = vnx_current_text_window;
      if (t < 0 || t >= 256 || !vnx_text_windows[t].in_use) {
        if (RequestOpenTextWindow(0) == REQ_NOT_SERVED) break;
        t = vnx_current_text_window;
      }
      if (t >= 0 && t < 256 && vnx_text_windows[t].in_use)
        PostMessageW(vnx_text_windows[t].window, WM_COMMAND, IDM_WINDOW_INFO, 0);
      break;
    }
    case IDM_TEXT_WINDOW:
      for (int n = 0; n < 256; n++) {
        if (!vnx_text_windows[n].in_use) {
          RequestOpenTextWindow(n);
          break;
        }
      }
      break;
    case IDM_IMAGE_WINDOW:
      ImageWindowDialogue();
      break;
    case IDM_INPUT_BOX:
      InputBoxDialogue();
      break;
    case IDM_BUTTON_BOX:
      ButtonBoxDialogue();
      break;
    case IDM_MAIN_PASTE:
      PasteAsNewImage();
      break;
    default:
      break;
  }
  (void)window;
}

void OnKeyDown(HWND window, WPARAM key) {
  if (GetKeyState(VK_CONTROL) < 0) {
    if (key == 'V') PostMessageW(window, WM_COMMAND, IDM_MAIN_PASTE, 0);
    if (key == 'W') PostMessageW(window, WM_COMMAND, IDM_WINDOW_INFO, 0);
    return;
  }
  switch (key) {
    case 'X':
    case VK_ESCAPE:
      VnxExitSequence();
      break;
    case 'S':
      AskToStart();
      break;
    case 'C':
      AskToStop();
      break;
    default:
      break;
  }
}

}  // namespace

bool ForwardRunControlKey(WPARAM key, LPARAM lp) {
  switch (key) {
    case 'X':
    case VK_ESCAPE:
    case 'S':
    case 'C':
      PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, key, lp);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      return OnSnapMessage(window, message, lp);
    case WM_SIZING:
      GetWindowRect(window, reinterpret_cast<RECT*>(lp));
      return 0;
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      ShowMainContextMenu(window);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(window, wp);
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(wp);
      if (id >= 1001 && id <= 1051) OnCommand(window, id);
      return 0;
    }
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_CLOSE:
      // Alt+F4, the task bar's Close: the same way out as Exit, so the worker
      // stops, the logs close and GDI+ outlives every thread that uses it.
      VnxExitSequence();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wp) VnxExitSequence();  // the session ends: the process goes after this
      return 0;
    default:
      return DefWindowProcW(window, message, wp, lp);
  }
}
