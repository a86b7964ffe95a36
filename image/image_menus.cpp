// The image window's context menus: the image menu, and the tool menu that
// the commands above the image windows build. Runs on the worker thread.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"

// These are hooks that other code fills in. ShowImageContextMenu gets the tool menu only from
// buildToolMenu, and a null hook means that no tool menu opens.
ImageWindowHooks vnx_image_window_hooks;

// The zoom preset equal to the image's current zoom gets flag 8 (MF_CHECKED in Win32) and the
// others get 0. For a window with no image, zoom is 0, so no preset is marked.
HMENU BuildImageMenu(HWND window) {
  const int n = FindImageByWindow(window);
  const int zoom = n >= 0 ? vnx_images[n].zoom : 0;
  HMENU m = CreatePopupMenu();
  InsertMenuText(m, 0, 0, IDM_IW_CUT, "Cut\tCtrl+X");
  InsertMenuText(m, 1, 0, IDM_IW_COPY, "Copy\tCtrl+C");
  InsertMenuText(m, 2, 0, IDM_IW_PASTE, "Paste\tCtrl+V");
  InsertMenuSeparator(m, 3);
  InsertMenuText(m, 4, 0, IDM_IW_LOAD, "&Load image file");
  InsertMenuText(m, 5, 0, IDM_IW_SAVE, "&Save as");
  InsertMenuSeparator(m, 6);
  InsertMenuText(m, 7, zoom == 50 ? 8 : 0, IDM_IW_ZOOM50, "Zoom: 50%");
  InsertMenuText(m, 8, zoom == 100 ? 8 : 0, IDM_IW_ZOOM100, "Zoom:100%\tCtrl+0");
  InsertMenuText(m, 9, zoom == 200 ? 8 : 0, IDM_IW_ZOOM200, "Zoom:200%");
  InsertMenuText(m, 10, 0, IDM_IW_ZOOM_ASK, "&Zoom...");
  InsertMenuSeparator(m, 11);
  InsertMenuText(m, 12, 0, IDM_IW_RESIZE, "&Resize...");
  InsertMenuText(m, 13, 0, IDM_IW_DESTROY, "&Destroy\tCtrl+Q");
  return m;
}

void ShowImageContextMenu(HWND window, int n, bool tool_menu) {
  if (!ImageInUse(n)) return;
  HMENU menu = nullptr;
  if (!tool_menu) menu = BuildImageMenu(window);
  else if (vnx_image_window_hooks.buildToolMenu) menu = vnx_image_window_hooks.buildToolMenu(unsigned(n));
  if (!menu) return;
  TrackMenuAtCursor(window, menu);
}

