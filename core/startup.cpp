// Process-wide state and the process entry: instance number, GDI+, tables,
// folders, window classes, the main window, the message loop and shutdown.
#include "core/platform.h"
#include "core/vornix_core.h"

#include <cstdio>
#include <cwchar>

// Written on the main thread during start-up, read everywhere afterwards.
int vnx_instance = 0;
wchar_t vnx_main_class[11];
HINSTANCE vnx_hinstance = nullptr;
HWND VNXMAINWINDOW = nullptr;
HWND vnx_status_window = nullptr;
HMENU vnx_main_menu = nullptr;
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

// ---- clock -----------------------------------------------------------------------------

uint32_t MillisecondClock() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return uint32_t(uint64_t(double(c.QuadPart) * vnx_ms_per_count));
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
  for (int i = 0; i < VnxWindowKindCount(); i++)
    if (auto reset = VnxWindowKindAt(i)->resetTables) reset();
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

namespace {

bool RegisterClassOf(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style, HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

int VnxRegisterClasses(HINSTANCE instance) {
  if (!RegisterClassOf(instance, vnx_main_class, MainWindowProc, CS_CLASSDC, HBRUSH(COLOR_BTNFACE + 1))) return 1;
  for (int i = 0; i < VnxWindowKindCount(); i++) {
    const VnxWindowKind& k = *VnxWindowKindAt(i);
    if (k.className && !RegisterClassOf(instance, k.className, k.procedure, k.classStyle, k.background)) return 1;
  }
  return 0;
}

void VnxUnregisterClasses(HINSTANCE instance) {
  UnregisterClassW(vnx_main_class, instance);
  for (int i = 0; i < VnxWindowKindCount(); i++)
    if (const wchar_t* name = VnxWindowKindAt(i)->className) UnregisterClassW(name, instance);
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
  for (int i = 0; i < VnxWindowKindCount(); i++)
    if (auto start = VnxWindowKindAt(i)->start) start();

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
  for (int i = VnxWindowKindCount() - 1; i >= 0; i--)
    if (auto shutdown = VnxWindowKindAt(i)->shutdown) shutdown();
  DestroyMenu(vnx_main_menu);
  vnx_main_menu = nullptr;
  VnxUnregisterClasses(instance);
  VNXMAINWINDOW = nullptr;
  vnx_status_window = nullptr;
  Gdiplus::GdiplusShutdown(vnx_gdiplus_token);
}
