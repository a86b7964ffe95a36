// The parts the input box and the button box share (boxes_private.h).
#include "core/platform.h"

#include "boxes/boxes_private.h"
#include "core/vornix_core.h"
#include "text/text_window.h"

namespace {

constexpr DWORD kBoxStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

}  // namespace

HWND CreateBoxWindow(const wchar_t* class_name, const wchar_t* title, int x, int y, int client_width,
                     int client_height) {
  RECT frame{0, 0, client_width, client_height};
  AdjustWindowRectEx(&frame, kBoxStyle, FALSE, 0);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return CreateWindowExW(0, class_name, title, kBoxStyle, work.left + x, work.top + y, frame.right - frame.left,
                         frame.bottom - frame.top, VNXMAINWINDOW, nullptr, vnx_hinstance, nullptr);
}

void SetBoxClientSize(HWND box, int width, int height) {
  RECT outer, inner;
  GetWindowRect(box, &outer);
  GetClientRect(box, &inner);
  int frame_w = (outer.right - outer.left) - inner.right;
  int frame_h = (outer.bottom - outer.top) - inner.bottom;
  SetWindowPos(box, nullptr, 0, 0, width + frame_w, height + frame_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HMENU BuildOneItemMenu(int id, const char* text) {
  HMENU menu = CreatePopupMenu();
  InsertMenuText(menu, 0, 0, id, text);
  return menu;
}

bool AskNewText(const HWND& box, HWND control, int index, char* line) {
  line[0] = 0;
  if (vnx_input_busy.load() != 0) return false;
  const HWND asked_for = box;
  wchar_t text[512];
  if (!GetWindowTextW(control, text, 512)) text[0] = 0;
  char ansi[1024];
  WideToAnsi(text, ansi, sizeof ansi);
  EnsureTextWindow();
  VNX_Printf("%d '%s' ->", index, ansi);
  VNX_Input(line);
  // The line input pumps messages: anything may have happened meanwhile.
  return line[0] != 0 && box == asked_for && IsWindow(asked_for);
}

bool OnBoxFrameMessage(HWND window, UINT message, LPARAM lp, HWND box, void (*close)(), HMENU (*frame_menu)(),
                       LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_NCRBUTTONDOWN:
      TrackMenuAtCursor(window, frame_menu());
      return true;
    case WM_CLOSE:
      if (window == box)
        close();
      else
        DestroyWindow(window);
      return true;
    case WM_MOVE:
    case WM_MOVING:
      *result = OnSnapMessage(window, message, lp);
      return true;
    case WM_DESTROY:
      return true;
    default:
      return false;
  }
}
