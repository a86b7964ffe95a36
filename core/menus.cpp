// Menu helpers shared by every window's menus, and the main window's two menus.
#include "core/platform.h"
#include "core/vornix_core.h"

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
