// The button box: one window with a grid of push buttons. A press never calls
// the application; it only counts, and the application polls the counters.
#include "core/platform.h"

#include "boxes/boxes.h"
#include "boxes/boxes_private.h"
#include "boxes/pure/box_layout.h"
#include "core/vornix_core.h"

#include <algorithm>
#include <cwchar>

// Button box state: written on the worker thread by the API calls and the box
// procedure; the application reads and clears the counters on that thread too.
HWND vnx_button_box = nullptr;
int vnx_button_count = 0;
int vnx_button_columns = 0;
int vnx_button_rows = 0;
int vnx_button_width = 98;
int vnx_button_height = 26;
HWND vnx_button_windows[256];
int vnx_button_pressed[256];

namespace {

constexpr int kFirstButtonId = 3000;

int g_rename_target = 0;  // worker thread

void LayOutButtons() {
  for (int i = 0; i < vnx_button_count; i++) {
    if (!vnx_button_windows[i]) continue;
    box_layout::Point p = box_layout::ButtonOrigin(i, vnx_button_columns, vnx_button_width, vnx_button_height);
    SetWindowPos(vnx_button_windows[i], nullptr, p.x, p.y, vnx_button_width, vnx_button_height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The buttons grow and shrink with the client area.
void OnSize(WPARAM kind, int width, int height) {
  // A minimised box reports a zero client area; keep the buttons as they are.
  if (kind == SIZE_MINIMIZED || vnx_button_columns < 1 || vnx_button_rows < 1) return;
  vnx_button_width = box_layout::ButtonExtentForClient(width, vnx_button_columns);
  vnx_button_height = box_layout::ButtonExtentForClient(height, vnx_button_rows);
  LayOutButtons();
}

void OnKeyDown(HWND box, WPARAM key, LPARAM lp) {
  if (GetKeyState(VK_CONTROL) < 0) {
    if (key == 'Q') PostMessageW(box, WM_CLOSE, 0, 0);
    return;
  }
  if (ForwardRunControlKey(key, lp)) return;
  int button = box_layout::ButtonForDigitKey(unsigned(key));
  // A digit beyond the grid names no button; counting it would report a
  // press the user could never have made.
  if (button >= 0 && button < vnx_button_count) vnx_button_pressed[button]++;
}

void OnCommand(HWND box, WPARAM wp, LPARAM lp) {
  int id = LOWORD(wp);
  int code = HIWORD(wp);
  if (id >= kFirstButtonId && id < kFirstButtonId + vnx_button_count) {
    if (code == BN_CLICKED) {
      // Keys go to the box again, not to the button just clicked.
      SetFocus(box);
      vnx_button_pressed[id - kFirstButtonId]++;
    }
    return;
  }
  if (id == IDM_BB_DESTROY) {
    VNX_CloseButtonBox();
  } else if (id == IDM_BB_RENAME) {
    RenameButton(g_rename_target);
  } else if (id == IDCANCEL && lp == 0) {
    // The dialog-key routing turns Escape on a focused button into IDCANCEL;
    // it still means exit.
    PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, VK_ESCAPE, 0);
  }
}


int ButtonAt(LPARAM lp) {
  return box_layout::ButtonUnderPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), vnx_button_columns, vnx_button_rows,
                                      vnx_button_width, vnx_button_height);
}

}  // namespace

HMENU BuildButtonBoxRenameMenu() { return BuildOneItemMenu(IDM_BB_RENAME, "Rename"); }

HMENU BuildButtonBoxFrameMenu() { return BuildOneItemMenu(IDM_BB_DESTROY, "&Destroy\tCtrl+Q"); }

int ButtonBoxRenameTarget() { return g_rename_target; }

void VNX_OpenButtonBox(int x, int y, int columns, int rows) {
  if (vnx_button_box) {
    if (IsWindow(vnx_button_box)) return;
    vnx_button_box = nullptr;  // destroyed without us: the box is gone
  }
  if (!box_layout::ButtonGridValid(columns, rows)) return;
  vnx_button_columns = columns;
  vnx_button_rows = rows;
  vnx_button_count = columns * rows;
  for (HWND& w : vnx_button_windows) w = nullptr;
  // A previous box shrunk to nothing must not leave invisible buttons behind.
  if (vnx_button_width < 1) vnx_button_width = 1;
  if (vnx_button_height < 1) vnx_button_height = 1;

  box_layout::Size client =
      box_layout::ButtonBoxClientSize(columns, rows, vnx_button_width, vnx_button_height);
  HWND box = CreateBoxWindow(L"vnx_bb", L"ButtonBox", x, y, client.width, client.height);
  if (!box) {
    vnx_button_count = 0;
    return;
  }
  vnx_button_box = box;

  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) {
      int i = r * columns + c;
      wchar_t caption[16];
      swprintf(caption, 16, L"%d", i);
      box_layout::Point p = box_layout::ButtonOrigin(i, columns, vnx_button_width, vnx_button_height);
      vnx_button_windows[i] =
          CreateWindowExW(0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_MULTILINE, p.x, p.y,
                          vnx_button_width, vnx_button_height, box,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + i)), vnx_hinstance, nullptr);
      vnx_button_pressed[i] = 0;
    }
  }
  UpdateWindow(box);
  SetForegroundWindow(box);
  RebuildSnapList();
}

void VNX_CloseButtonBox() {
  if (!vnx_button_box) return;
  HWND box = vnx_button_box;
  BOOL destroyed = DestroyWindow(box);
  // Forget the box before any message box pumps messages.
  vnx_button_box = nullptr;
  for (HWND& w : vnx_button_windows) w = nullptr;
  if (!destroyed) MessageBoxW(VNXMAINWINDOW, L"DestroyWindow[BB] error", L"VORNIX error!", MB_OK | MB_ICONSTOP);
}

void VNX_SetButtonBoxTitle(int index, const char* text) {
  if (!vnx_button_box || index < 0 || index >= vnx_button_count || !text) return;
  wchar_t wide[256];
  AnsiToWide(text, wide, 256);
  SetWindowTextW(vnx_button_windows[index], wide);
}

void VNX_ResizeButtonBox(int width, int height) {
  if (!vnx_button_box) return;
  SetBoxClientSize(vnx_button_box, std::max(0, width), std::max(0, height));
  // An unchanged client size sends no WM_SIZE; lay out from what we got anyway.
  RECT inner;
  GetClientRect(vnx_button_box, &inner);
  OnSize(SIZE_RESTORED, inner.right, inner.bottom);
}

void RenameButton(int index) {
  if (!vnx_button_box || index < 0 || index >= vnx_button_count) return;
  char line[512];
  if (AskNewText(vnx_button_box, vnx_button_windows[index], index, line)) VNX_SetButtonBoxTitle(index, line);
}

LRESULT CALLBACK ButtonBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (OnBoxFrameMessage(w, m, lp, vnx_button_box, VNX_CloseButtonBox, BuildButtonBoxFrameMenu, &result)) return result;
  switch (m) {
    case WM_COMMAND:
      OnCommand(w, wp, lp);
      return 0;
    case WM_GETDLGCODE:
      // With the box itself focused, Escape and the other dialog keys reach
      // WM_KEYDOWN instead of being eaten by the dialog-key routing.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      OnKeyDown(w, wp, lp);
      return 0;
    case WM_SIZE:
      OnSize(wp, LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_RBUTTONDOWN:
      g_rename_target = ButtonAt(lp);
      TrackMenuAtCursor(w, BuildButtonBoxRenameMenu());
      return 0;
    case WM_LBUTTONDBLCLK:
      RenameButton(ButtonAt(lp));
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}
