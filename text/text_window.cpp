// The table of text windows, their off-screen bitmaps, the colour stack and
// the "vnx_twi" window procedure. Windows are created and their messages
// handled on the worker thread.
#include "core/platform.h"
#include "text/text_window.h"

#include "core/vornix_core.h"
#include "text/pure/console_layout.h"
#include "text/text_private.h"

#include <algorithm>
#include <cwchar>

// Written on the worker thread (open, close, size); read by both threads.
TextWindowRecord vnx_text_windows[256];
// Written by whichever thread opens, selects or closes; read by output and input.
int vnx_current_text_window = 0;

namespace {

const DWORD kTextWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

void ApplyColours(TextWindowRecord& r) {
  SetTextColor(r.memory_dc, RgbWordToColorref(uint32_t(r.text_colour)));
  SetBkColor(r.memory_dc, RgbWordToColorref(uint32_t(r.background_colour)));
}

// The off-screen bitmap of the record's size in a memory context with the
// black brush and the OEM fixed font, filled black, cursor at the top-left.
void CreateSurface(TextWindowRecord& r) {
  r.window_dc = GetDC(r.window);
  r.memory_dc = CreateCompatibleDC(r.window_dc);
  // A zero-sized bitmap cannot be made; keep one pixel so the context stays usable.
  r.bitmap = CreateCompatibleBitmap(r.window_dc, std::max(r.width, 1), std::max(r.height, 1));
  SelectObject(r.memory_dc, GetStockObject(BLACK_BRUSH));
  SelectObject(r.memory_dc, GetStockObject(OEM_FIXED_FONT));
  r.previous_bitmap = static_cast<HBITMAP>(SelectObject(r.memory_dc, r.bitmap));
  PatBlt(r.memory_dc, 0, 0, r.width, r.height, PATCOPY);
  r.cursor_x = 0;
  r.cursor_y = 0;
  SetBkMode(r.memory_dc, OPAQUE);
  ApplyColours(r);
  TEXTMETRICW tm{};
  GetTextMetricsW(r.memory_dc, &tm);
  r.line_height = tm.tmHeight > 0 ? int(tm.tmHeight) : 16;
  r.char_width = tm.tmAveCharWidth > 0 ? int(tm.tmAveCharWidth) : 8;
}

void ReleaseSurface(TextWindowRecord& r) {
  if (r.memory_dc) {
    // Put the original bitmap back before deleting ours: a selected bitmap cannot be deleted.
    if (r.previous_bitmap) SelectObject(r.memory_dc, r.previous_bitmap);
    DeleteDC(r.memory_dc);
  }
  if (r.bitmap) DeleteObject(r.bitmap);
  if (r.window_dc) ReleaseDC(r.window, r.window_dc);
  r.memory_dc = nullptr;
  r.bitmap = nullptr;
  r.previous_bitmap = nullptr;
  r.window_dc = nullptr;
}

// Frees record `number`; destroys its window unless it is already being destroyed.
void FreeRecord(int number, bool destroy_window) {
  TextWindowRecord& r = vnx_text_windows[number];
  r.in_use = 0;
  if (vnx_current_text_window == number) {
    for (int i = 0; i < 256; i++) {
      if (vnx_text_windows[i].in_use) {
        vnx_current_text_window = i;
        break;
      }
    }
  }
  int waiting = number + 1;
  if (vnx_input_busy.compare_exchange_strong(waiting, 0)) WakeLineInput();  // a line input here returns empty
  // The log goes with its window: its contents reach the disk now and no
  // handle is left behind for a number that may be reopened.
  CloseLog(number);
  HWND window = r.window;
  ReleaseSurface(r);
  r.window = nullptr;
  if (destroy_window && window) DestroyWindow(window);
}

// Draws `count` units from pixel (x, y), each placed on its own cells, with the
// context's colours and an opaque background: one text-out call.
int DrawUnits(HDC dc, const TextWindowRecord& r, int x, int y, const wchar_t* units, int count) {
  int dx[4096];
  if (count > 4096) count = 4096;
  int width = 0;
  bool blank = true;
  for (int i = 0; i < count; i++) {
    dx[i] = CellsOf(char16_t(units[i])) * r.char_width;
    width += dx[i];
    if (units[i] != L' ' && units[i] != 0x3000) blank = false;
  }
  RECT cells{x, y, x + width, y + r.line_height};
  // Blanks are only background: no glyph lookup for the ideographic space,
  // which a font without it would draw as a box.
  ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &cells, units, blank ? 0 : UINT(count), blank ? nullptr : dx);
  return width;
}

// ---- window procedure handlers ----------------------------------------------------

void OnSize(HWND window, int number, WPARAM kind, int width, int height) {
  TextWindowRecord& r = vnx_text_windows[number];
  // Minimising is not a resize, and neither is restoring to the same size:
  // the text stays.
  if (kind == SIZE_MINIMIZED) return;
  if (width == r.width && height == r.height) return;
  r.width = width;
  r.height = height;
  ReleaseSurface(r);
  CreateSurface(r);
  RebuildSnapList();
  InvalidateRect(window, nullptr, FALSE);
}

void OnPaint(HWND window, int number) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (number >= 0 && dc) {
    const TextWindowRecord& r = vnx_text_windows[number];
    const RECT& p = ps.rcPaint;
    BitBlt(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, r.memory_dc, p.left, p.top, SRCCOPY);
  }
  EndPaint(window, &ps);
}

void OnChar(WPARAM unit) {
  if (vnx_input_busy.load() == 0) return;  // nothing waits: typed text is not kept
  if (GetKeyState(VK_CONTROL) < 0) return;
  AppendToRing(char16_t(unit));
}

// The recall a line input asks for, on this window's thread (see WM_VNX_RECALL).
void OnRecall() {
  const int kind = vnx_recall_request.exchange(0);
  if (kind == 1) {
    for (int i = 0; i < 256 && vnx_last_line[i]; i++) AppendToRing(char16_t(vnx_last_line[i]));
  } else if (kind == 2) {
    PasteToRing();
  }
}

void OnKeyDown(HWND window, int number, WPARAM key, LPARAM lp) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (vnx_input_busy.load() != 0) {
    int none = 0;
    if (key == VK_UP) vnx_recall_request.compare_exchange_strong(none, 1);
    else if (ctrl && key == 'V') vnx_recall_request.compare_exchange_strong(none, 2);
    WakeLineInput();
    return;
  }
  if (ctrl) {
    int command = 0;
    switch (key) {
      case 'A': command = IDM_TW_ABOUT; break;
      case 'C': command = IDM_TW_COPY_LOG; break;
      case 'W': command = IDM_WINDOW_INFO; break;
      case 'Q': command = IDM_TW_DESTROY; break;
      case 'S': command = IDM_TW_SELECT; break;
      default: break;
    }
    if (command) PostMessageW(window, WM_COMMAND, WPARAM(command), 0);
    return;
  }
  if (ForwardRunControlKey(key, lp)) return;
  switch (key) {
    case VK_SPACE: {
      // The space this key also typed is already queued; the prompt's input
      // would take it as the command's first character.
      MSG typed;
      if (PeekMessageW(&typed, window, WM_CHAR, WM_CHAR, PM_NOREMOVE) && typed.wParam == L' ')
        PeekMessageW(&typed, window, WM_CHAR, WM_CHAR, PM_REMOVE);
      VNX_SelectTextWindow(number);
      if (vnx_text_window_hooks.commandPrompt) vnx_text_window_hooks.commandPrompt();
      break;
    }
    default:
      break;
  }
}

}  // namespace

void TakeQueuedKeys(HWND window) {
  // Only this window's key messages, in the order they came; bounded, so
  // keys that keep arriving meanwhile are left to the message loop.
  MSG msg;
  for (int i = 0; i < 1024 && PeekMessageW(&msg, window, WM_KEYDOWN, WM_CHAR, PM_REMOVE); i++) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// ---- table ------------------------------------------------------------------------------

void ResetTextTables() {
  for (auto& r : vnx_text_windows) r.in_use = 0;
  vnx_last_line[0] = 0;
}

bool IsOpenTextWindow(int number) {
  return number >= 0 && number < 256 && vnx_text_windows[number].in_use;
}

int VNX_OpenTextWindow(int number, int x, int y, int width, int height) {
  if (number < 0 || number >= 256) return 1;
  TextWindowRecord& r = vnx_text_windows[number];
  if (r.in_use) {
    SetForegroundWindow(r.window);
    vnx_current_text_window = number;
    return 1;
  }
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  if (width < 0) width = 400;
  if (height < 0) height = 300;

  wchar_t title[32];
  swprintf(title, 32, L"TextWindow %d", number);
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, kTextWindowStyle, FALSE, 0);
  // A negative coordinate lets the platform place the window; with y also
  // CW_USEDEFAULT the window is simply shown.
  const bool place_x = x >= 0, place_y = y >= 0;
  HWND window = CreateWindowExW(0, L"vnx_twi", title, kTextWindowStyle,
                                place_x && place_y ? work.left + x : CW_USEDEFAULT,
                                place_x && place_y ? work.top + y : CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, VNXMAINWINDOW, nullptr,
                                vnx_hinstance, nullptr);
  if (!window) return 2;
  if (place_x != place_y) {
    // One coordinate given: keep the platform's choice for the other.
    RECT now;
    GetWindowRect(window, &now);
    SetWindowPos(window, nullptr, place_x ? work.left + x : now.left, place_y ? work.top + y : now.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The platform may refuse a client area smaller than a framed window allows;
  // the bitmap follows what the window really got.
  RECT client;
  GetClientRect(window, &client);
  r.width = client.right - client.left;
  r.height = client.bottom - client.top;
  r.text_colour = 0xFFFFFF;
  r.background_colour = 0x000000;
  r.window = window;
  CreateSurface(r);
  for (int i = 0; i < 8; i++) {
    r.saved_text[i] = r.text_colour;
    r.saved_background[i] = r.background_colour;
  }
  CloseLog(number);  // a record is reused with no log
  r.in_use = 1;
  vnx_current_text_window = number;
  RebuildSnapList();
  UpdateWindow(window);
  SetForegroundWindow(window);
  return 0;
}

int VNX_CloseTextWindow(int number) {
  if (!IsOpenTextWindow(number)) return 1;
  FreeRecord(number, true);
  return 0;
}

int VNX_SelectTextWindow(int number) {
  if (!IsOpenTextWindow(number)) return 1;
  vnx_current_text_window = number;
  return 0;
}

void EnsureTextWindow() {
  int n = vnx_current_text_window;
  if (IsOpenTextWindow(n)) {
    SetForegroundWindow(vnx_text_windows[n].window);
    return;
  }
  // Centred on the full-screen client area (the screen without task bar and caption).
  int w = GetSystemMetrics(SM_CXFULLSCREEN);
  int h = GetSystemMetrics(SM_CYFULLSCREEN);
  VNX_OpenTextWindow(0, w / 2 - 200, h / 2 - 150, 400, 300);
}

void VNX_PushTextColours(int text, int background) {
  int n = vnx_current_text_window;
  if (!IsOpenTextWindow(n)) return;
  TextWindowRecord& r = vnx_text_windows[n];
  for (int i = 7; i > 0; i--) {
    r.saved_text[i] = r.saved_text[i - 1];
    r.saved_background[i] = r.saved_background[i - 1];
  }
  r.saved_text[0] = r.text_colour;
  r.saved_background[0] = r.background_colour;
  r.text_colour = text;
  r.background_colour = background;
  ApplyColours(r);
}

void VNX_PopTextColours() {
  int n = vnx_current_text_window;
  if (!IsOpenTextWindow(n)) return;
  TextWindowRecord& r = vnx_text_windows[n];
  r.text_colour = r.saved_text[0];
  r.background_colour = r.saved_background[0];
  for (int i = 0; i < 7; i++) {  // entry 7 keeps its value
    r.saved_text[i] = r.saved_text[i + 1];
    r.saved_background[i] = r.saved_background[i + 1];
  }
  ApplyColours(r);
}

int FindTextWindow(HWND window) {
  if (!window) return -1;
  for (int i = 0; i < 256; i++)
    if (vnx_text_windows[i].in_use && vnx_text_windows[i].window == window) return i;
  return -1;
}

int ScrollIfNeeded(int number) {
  if (!IsOpenTextWindow(number)) return 0;
  TextWindowRecord& r = vnx_text_windows[number];
  if (r.cursor_y + r.line_height < r.height) return 0;
  // Everything below the first line moves up one line; the line the cursor
  // is on is discarded and, with the rest to the bottom, filled black.
  int rows = r.cursor_y - r.line_height;
  if (rows > 0) BitBlt(r.memory_dc, 0, 0, r.width, rows, r.memory_dc, 0, r.line_height, SRCCOPY);
  r.cursor_y -= r.line_height;
  if (r.cursor_y < 0) r.cursor_y = 0;
  PatBlt(r.memory_dc, 0, r.cursor_y, r.width, r.height - r.cursor_y, PATCOPY);
  return 1;
}

namespace {

// One character over exactly `cells` cells of window `r`, whatever its glyph's advance.
void DrawCellOf(const TextWindowRecord& r, HDC dc, int x, int y, wchar_t character, int cells) {
  wchar_t units[2] = {character, 0};
  int width = cells * r.char_width;
  RECT area{x, y, x + width, y + r.line_height};
  bool blank = character == L' ' || character == 0x3000;
  int dx[1] = {width};
  ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &area, units, blank ? 0 : 1, blank ? nullptr : dx);
  InvalidateRect(r.window, &area, FALSE);
}

}  // namespace

void DrawCell(HDC dc, int x, int y, wchar_t character, int cells) {
  int n = vnx_current_text_window;
  if (!IsOpenTextWindow(n) || !dc) return;
  DrawCellOf(vnx_text_windows[n], dc, x, y, character, cells);
}

void DrawCellIn(int number, int x, int y, wchar_t character, int cells) {
  if (!IsOpenTextWindow(number)) return;
  const TextWindowRecord& r = vnx_text_windows[number];
  DrawCellOf(r, r.memory_dc, x, y, character, cells);
}

int DrawRun(int number, const wchar_t* units, int count) {
  if (!IsOpenTextWindow(number) || count <= 0) return 0;
  const TextWindowRecord& r = vnx_text_windows[number];
  return DrawUnits(r.memory_dc, r, r.cursor_x, r.cursor_y, units, count);
}

// ---- window procedure ---------------------------------------------------------------------

LRESULT CALLBACK TextWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      return OnSnapMessage(window, message, lp);
    case WM_SIZE: {
      int n = FindTextWindow(window);  // not yet in the table while it is being created
      if (n >= 0) OnSize(window, n, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    }
    case WM_PAINT:
      OnPaint(window, FindTextWindow(window));
      return 0;
    case WM_CLOSE: {
      int n = FindTextWindow(window);
      if (n >= 0) VNX_CloseTextWindow(n);
      else DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY: {
      // Destroyed from outside (its owner went first): free the record too.
      int n = FindTextWindow(window);
      if (n >= 0) FreeRecord(n, false);
      return 0;
    }
    case WM_CHAR:
      if (FindTextWindow(window) >= 0) OnChar(wp);
      return 0;
    case WM_VNX_RECALL:
      if (FindTextWindow(window) >= 0) OnRecall();
      return 0;
    case WM_VNX_TAKE_TYPED_AHEAD:
      if (FindTextWindow(window) >= 0) TakeQueuedKeys(window);
      return 0;
    case WM_KEYDOWN: {
      int n = FindTextWindow(window);
      if (n >= 0) OnKeyDown(window, n, wp, lp);
      return 0;
    }
    case WM_RBUTTONDOWN: {
      int n = FindTextWindow(window);
      if (n >= 0) ShowTextWindowMenu(n);
      return 0;
    }
    case WM_COMMAND: {
      int n = FindTextWindow(window);
      if (n >= 0) RunTextWindowCommand(n, LOWORD(wp));
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wp, lp);
  }
}
