// Process start-up pieces, the main window, its menus and the exit sequence.
#include "core/platform.h"
#include "core/vornix_core.h"

#include "boxes/boxes.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "text/text_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Written on the main thread during start-up, read everywhere afterwards.
int vnx_instance = 0;
wchar_t vnx_main_class[11];
HINSTANCE vnx_hinstance = nullptr;
HWND VNXMAINWINDOW = nullptr;
HWND vnx_status_window = nullptr;
HMENU vnx_main_menu = nullptr;
HFONT vnx_image_text_font = nullptr;
int vnx_font_width = 8;
int vnx_font_height = 16;
int vnx_bits_per_pixel = 0;
double vnx_ms_per_count = 0.0;
int vnx_main_x = 0;
int vnx_main_rest_y = 0;
ULONG_PTR vnx_gdiplus_token = 0;
wchar_t vnx_open_folder[260];
char vnx_open_folder_a[260];
wchar_t vnx_save_folder[260];
char vnx_save_folder_a[260];
wchar_t vnx_log_folder[260];
char vnx_log_folder_a[260];
HANDLE vnx_worker_thread = nullptr;
DWORD vnx_worker_thread_id = 0;

const wchar_t vnx_banner[] = L"VORNIX 7.6  2011/6/23";
static const DWORD kMainStyle = WS_VISIBLE | WS_CAPTION | WS_THICKFRAME;

// ---- small helpers ---------------------------------------------------------------

uint32_t MillisecondClock() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return uint32_t(uint64_t(double(c.QuadPart) * vnx_ms_per_count));
}

int AnsiToWide(const char* text, wchar_t* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  if (!text) return 0;
  int n = int(strlen(text));
  // The library's own messages are kept in UTF-8; take text that is valid
  // UTF-8 with non-ASCII bytes as such, so they read right whatever the
  // system code page. Everything else goes through the system code page.
  UINT cp = CP_ACP;
  for (int i = 0; i < n; i++) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, nullptr, 0) > 0) cp = CP_UTF8;
      break;
    }
  }
  int m = MultiByteToWideChar(cp, 0, text, n, out, capacity - 1);
  if (m <= 0 && n > 0) {
    // Too long for the buffer: convert what fits.
    int lo = 0, hi = n;
    while (lo < hi) {
      int mid = (lo + hi + 1) / 2;
      if (MultiByteToWideChar(cp, 0, text, mid, nullptr, 0) <= capacity - 1) lo = mid; else hi = mid - 1;
    }
    m = MultiByteToWideChar(cp, 0, text, lo, out, capacity - 1);
    if (m < 0) m = 0;
  }
  out[m] = 0;
  return m;
}

int PathToWide(const char* path, wchar_t* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  if (!path || !*path) return 0;
  int n = MultiByteToWideChar(CP_ACP, 0, path, -1, out, capacity);
  if (n <= 0) {
    out[0] = 0;
    return 0;
  }
  return n - 1;  // without the terminator
}

int WideToAnsi(const wchar_t* text, char* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  if (!text) return 0;
  int n = int(wcslen(text));
  int m = WideCharToMultiByte(CP_ACP, 0, text, n, out, capacity - 1, nullptr, nullptr);
  while (m <= 0 && n > 0) {  // too long: drop characters from the end until it fits
    n--;
    m = WideCharToMultiByte(CP_ACP, 0, text, n, out, capacity - 1, nullptr, nullptr);
  }
  if (m < 0) m = 0;
  out[m] = 0;
  return m;
}

void VNX_SetStatusText(const char* text) {
  char field[64];
  memset(field, ' ', 63);
  field[63] = 0;
  int length = int(strlen(text));
  int column = 18 - length / 2;
  if (column < 0) column = 0;
  if (column > 63) column = 63;
  // Texts longer than the field are cut to it.
  int room = 63 - column;
  if (length > room) length = room;
  memcpy(field + column, text, size_t(length));
  field[column + length] = 0;
  wchar_t wide[64];
  AnsiToWide(field, wide, 64);
  if (vnx_status_window) SetWindowTextW(vnx_status_window, wide);
}

void InsertMenuText(HMENU menu, int position, int state, int id, const char* text) {
  wchar_t wide[256];
  AnsiToWide(text, wide, 256);
  UINT flags = MF_BYPOSITION | MF_STRING;
  if (state == 3) flags |= MF_GRAYED | MF_DISABLED;
  if (state == 8) flags |= MF_CHECKED;
  InsertMenuW(menu, UINT(position), flags, UINT_PTR(id), wide);
}

void InsertMenuSeparator(HMENU menu, int position) {
  InsertMenuW(menu, UINT(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

void InsertSubMenu(HMENU menu, int position, const char* text, HMENU submenu) {
  wchar_t wide[256];
  AnsiToWide(text, wide, 256);
  InsertMenuW(menu, UINT(position), MF_BYPOSITION | MF_STRING | MF_POPUP, UINT_PTR(submenu), wide);
}

HMENU BuildMainMenuBar() {
  HMENU bar = CreateMenu();
  InsertMenuText(bar, 0, 0, IDM_START, "Start(&S)");
  InsertMenuText(bar, 1, 0, IDM_STOP, "Stop(&C)");
  InsertMenuText(bar, 2, 0, IDM_EXIT, "Exit(&X)");
  return bar;
}

void TrackMenuAtCursor(HWND owner, HMENU menu) {
  POINT p{0, 0};
  GetCursorPos(&p);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, owner, nullptr);
  DestroyMenu(menu);
}

HMENU BuildMainContextMenu() {
  int st = (vnx_running.load() || vnx_input_busy.load()) ? 3 : 0;
  HMENU m = CreatePopupMenu();
  InsertMenuText(m, 0, st, IDM_MAIN_PASTE, "Paste\tCtrl+V");
  InsertMenuSeparator(m, 1);
  InsertMenuText(m, 2, st, IDM_START, "Start");
  InsertMenuText(m, 3, 0, IDM_STOP, "Stop");
  InsertMenuText(m, 4, 0, IDM_EXIT, "E&xit");
  InsertMenuSeparator(m, 5);
  InsertMenuText(m, 6, st, IDM_IMAGE_WINDOW, "Image Window");
  InsertMenuText(m, 7, st, IDM_TEXT_WINDOW, "Text Window");
  InsertMenuText(m, 8, st, IDM_INPUT_BOX, "Input Box");
  InsertMenuText(m, 9, st, IDM_BUTTON_BOX, "Button Box");
  InsertMenuSeparator(m, 10);
  InsertMenuText(m, 11, st, IDM_WINDOW_INFO, "&Window Info.\tCtrl+W");
  return m;
}

// ---- start-up pieces ----------------------------------------------------------------

int VnxFindInstanceNumber() {
  int n = 0;
  for (;;) {
    wchar_t name[16];
    swprintf(name, 16, L"vornix_mw%d", n);
    if (!FindWindowW(name, nullptr)) break;
    n++;
    if (n == 10) break;
  }
  return n;
}

void VnxInitTables() {
  ResetImageTables();
  ResetTextTables();
  for (auto& c : vnx_custom_colours) c = 0;
  ResetDrawingState();
}

void VnxReadFolders() {
  wchar_t* folders[3] = {vnx_open_folder, vnx_save_folder, vnx_log_folder};
  char* ansi[3] = {vnx_open_folder_a, vnx_save_folder_a, vnx_log_folder_a};
  for (int i = 0; i < 3; i++) {
    DWORD n = GetCurrentDirectoryW(260, folders[i]);
    if (n == 0 || n >= 260) folders[i][0] = 0;
    if (i == 2) {
      size_t len = wcslen(folders[i]);
      if ((len == 0 || folders[i][len - 1] != L'\\') && len + 1 < 260) {
        folders[i][len] = L'\\';
        folders[i][len + 1] = 0;
      }
    }
    WideToAnsi(folders[i], ansi[i], 260);
  }
}

int VnxRegisterClasses(HINSTANCE instance) {
  struct ClassSpec {
    const wchar_t* name;
    WNDPROC proc;
    UINT style;
    HBRUSH background;
  };
  const ClassSpec specs[] = {
      {vnx_main_class, MainWindowProc, CS_CLASSDC, HBRUSH(COLOR_BTNFACE + 1)},
      {L"vnx_iw", ImageWindowProc, CS_OWNDC, HBRUSH(GetStockObject(BLACK_BRUSH))},
      {L"vnx_twi", TextWindowProc, CS_OWNDC, HBRUSH(GetStockObject(BLACK_BRUSH))},
      {L"vnx_ib", InputBoxProc, CS_OWNDC | CS_DBLCLKS, HBRUSH(COLOR_BTNFACE + 1)},
      {L"vnx_bb", ButtonBoxProc, CS_OWNDC | CS_DBLCLKS, HBRUSH(COLOR_BTNFACE + 1)},
  };
  for (const ClassSpec& s : specs) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = s.style;
    wc.lpfnWndProc = s.proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = s.background;
    wc.lpszClassName = s.name;
    if (!RegisterClassExW(&wc)) return 1;
  }
  return 0;
}

void VnxUnregisterClasses(HINSTANCE instance) {
  const wchar_t* names[] = {vnx_main_class, L"vnx_iw", L"vnx_twi", L"vnx_ib", L"vnx_bb"};
  for (const wchar_t* n : names) UnregisterClassW(n, instance);
}

// ---- the exit sequence ----------------------------------------------------------------

namespace {

// Waits up to `limit_ms` for the worker to end, answering what other threads
// send to this one meanwhile: a worker on its way out (a cancelled line input
// restoring the status line, a pick giving dropped files back to the main
// window) waits for the main thread to take those calls. Posted messages stay
// queued: they belong to a window about to go.
bool WaitForWorkerEnd(uint32_t limit_ms) {
  HANDLE worker = vnx_worker_thread;
  if (!worker) return true;
  const uint32_t t0 = MillisecondClock();
  for (;;) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // takes pending sent calls
    const uint32_t elapsed = MillisecondClock() - t0;
    if (elapsed > limit_ms) return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
    DWORD r = MsgWaitForMultipleObjectsEx(1, &worker, limit_ms - elapsed + 1, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_FAILED) Sleep(1);
  }
}

bool g_exiting = false;  // main thread: an exit sequence is under way

}  // namespace

void VnxExitSequence() {
  if (g_exiting) return;  // a second way out while the first one runs
  g_exiting = true;
  vnx_input_busy.store(0);
  WakeLineInput();
  vnx_stop_request.store(1);
  vnx_quit.store(1);
  VnxWakeWorker();
  const bool ended = WaitForWorkerEnd(2000);
  // Logs close once the worker has stopped printing, so its last lines
  // ("stopped") reach them; a worker that must be terminated cannot hold the
  // log lock while they close, since it is terminated only afterwards.
  VNX_CloseAllLogs();
  if (!ended && vnx_worker_thread && WaitForSingleObject(vnx_worker_thread, 0) == WAIT_TIMEOUT) {
    TerminateThread(vnx_worker_thread, 1);  // a main function that never polls
  }
  int one = 1;
  vnx_quit.compare_exchange_strong(one, 2);
  if (vnx_worker_thread) {
    CloseHandle(vnx_worker_thread);
    vnx_worker_thread = nullptr;
  }
  DestroyWindow(VNXMAINWINDOW);
  g_exiting = false;
}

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

void ShowMainContextMenu(HWND window) {
  if (vnx_picking.load()) return;
  TrackMenuAtCursor(window, BuildMainContextMenu());
}

int ReadNumber() {
  char line[256] = "";  // left untouched when no console is open
  VNX_Input(line);
  return atoi(line);
}

bool EnsureTextWindowZero() {
  if (RequestOpenTextWindow(0) == REQ_NOT_SERVED) return false;
  if (vnx_text_windows[0].in_use) vnx_current_text_window = 0;
  return true;
}

void ImageWindowDialogue() {
  if (!EnsureTextWindowZero()) return;
  VNX_Printf("Creating ImageWindow...\n");
  VNX_Printf(" Width=");
  int width = ReadNumber();
  if (vnx_quit.load()) return;
  VNX_Printf("Height=");
  int height = ReadNumber();
  if (vnx_quit.load()) return;
  VNX_Printf("Bit[32 or 8]=");
  int bits = ReadNumber();
  if (vnx_quit.load()) return;
  if (bits != 32 && bits != 8) return;
  int n = 0;
  while (n < 256 && vnx_images[n].in_use) n++;
  if (n == 256) return;
  char title[16];
  snprintf(title, sizeof title, "%03d", n);
  RequestCreateImage(n, title, width, height, bits);
}

void InputBoxDialogue() {
  if (!EnsureTextWindowZero()) return;
  VNX_Printf("Creating InpuxBox...\n");
  VNX_Printf("How many items? >");
  int items = ReadNumber();
  if (vnx_quit.load()) return;
  RequestOpenInputBox(items);
}

void ButtonBoxDialogue() {
  if (!EnsureTextWindowZero()) return;
  VNX_Printf("Creating ButtonBox...\n");
  VNX_Printf("Number[X]=>");
  int columns = ReadNumber();
  if (vnx_quit.load()) return;
  VNX_Printf("Number[Y]=>");
  int rows = ReadNumber();
  if (vnx_quit.load()) return;
  RequestOpenButtonBox(columns, rows);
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
      if (!vnx_running.load()) vnx_start_request.store(1);
      VnxWakeWorker();
      break;
    case IDM_STOP:
      vnx_stop_request.store(1);
      VnxWakeWorker();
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
      if (!vnx_running.load()) vnx_start_request.store(1);
      VnxWakeWorker();
      break;
    case 'C':
      vnx_stop_request.store(1);
      VnxWakeWorker();
      break;
    default:
      break;
  }
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      RebuildSnapList();
      return 0;
    case WM_MOVING:
      SnapMovingWindow(window, reinterpret_cast<RECT*>(lp));
      return TRUE;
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

// ---- the whole entry ----------------------------------------------------------------------

int VnxEntry(HINSTANCE instance) {
  vnx_start_request.store(0);
  vnx_running.store(0);
  vnx_stop_request.store(0);
  vnx_quit.store(0);
  vnx_input_busy.store(0);
  vnx_picking.store(0);
  vnx_instance = VnxFindInstanceNumber();
  if (vnx_instance == 10) {
    MessageBoxW(nullptr, L"Over instance limit!", L"VORNIX", MB_OK);
    return 1;
  }
  swprintf(vnx_main_class, 11, L"vornix_mw%d", vnx_instance);

  Gdiplus::GdiplusStartupInput gdiplus_input;
  Gdiplus::GdiplusStartup(&vnx_gdiplus_token, &gdiplus_input, nullptr);

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  vnx_ms_per_count = 1000.0 / double(frequency.QuadPart);

  VnxInitTables();
  vnx_hinstance = instance;
  VnxReadFolders();
  if (VnxRegisterClasses(instance)) return 1;

  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  vnx_main_menu = BuildMainMenuBar();

  RECT frame{0, 0, 240, GetSystemMetrics(SM_CYMENU) + 32};
  AdjustWindowRect(&frame, kMainStyle, FALSE);
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  vnx_main_x = (work.left + work.right) / 2 - width / 2;
  vnx_main_rest_y = work.bottom - height;

  // The worker starts inside the window's creation and runs the application's
  // set-up at once: everything the set-up may draw with is ready before.
  LOGFONTW lf = DefaultImageTextFont();
  vnx_image_text_font = CreateFontIndirectW(&lf);
  vnx_tttc = 0x00FFFFFF;
  vnx_tx = vnx_ty = vnx_tx0 = 0;

  HWND main_window = CreateWindowExW(0, vnx_main_class, vnx_banner, kMainStyle, vnx_main_x, vnx_main_rest_y - 55,
                                     width, height, nullptr, vnx_main_menu, instance, nullptr);
  if (!main_window) {
    MessageBoxW(nullptr, L"Can't create the main window!", L"VORNIX Error!", MB_OK);
    VnxShutdown(instance);
    return 1;
  }

  char status[16];
  snprintf(status, sizeof status, "%d-bit color", vnx_bits_per_pixel);
  VNX_SetStatusText(status);
  DragAcceptFiles(VNXMAINWINDOW, TRUE);
  UpdateWindow(VNXMAINWINDOW);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  VnxShutdown(instance);
  return 0;
}

void VnxShutdown(HINSTANCE instance) {
  if (vnx_image_text_font) DeleteObject(vnx_image_text_font);
  vnx_image_text_font = nullptr;
  DestroyMenu(vnx_main_menu);
  vnx_main_menu = nullptr;
  VnxUnregisterClasses(instance);
  VNXMAINWINDOW = nullptr;
  vnx_status_window = nullptr;
  Gdiplus::GdiplusShutdown(vnx_gdiplus_token);
}
