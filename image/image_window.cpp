// The image window procedure: looks the window's image up once and hands each
// message to a handler below. Runs on the worker thread.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"

namespace {

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  // The blit goes to the window's own context and covers the whole image.
  int n = FindImageByWindow(window);
  if (n >= 0) VNX_ShowImage(unsigned(n));
  EndPaint(window, &paint);
}

void OnClose(int n) {
  if (n >= 0) VNX_DestroyImage(unsigned(n));
}

// The frame may be dragged but never changes the size: only the zoom does.
void OnSizing(HWND window, RECT* proposed) { GetWindowRect(window, proposed); }

void StepZoom(int n, bool larger) {
  if (n < 0) return;
  int zoom = vnx_images[n].zoom;
  SetImageZoom(unsigned(n), larger ? ZoomStepUp(zoom) : ZoomStepDown(zoom));
}

void OnMouseWheel(int n, WPARAM wp) {
  if (!(GET_KEYSTATE_WPARAM(wp) & MK_CONTROL)) return;
  int delta = GET_WHEEL_DELTA_WPARAM(wp);
  // Turned toward the user (negative) enlarges.
  if (delta < 0) StepZoom(n, true);
  if (delta > 0) StepZoom(n, false);
}

void ToggleStretchMode(int n) {
  if (n < 0) return;
  int mode = GetImageStretchMode(unsigned(n)) == HALFTONE ? COLORONCOLOR : HALFTONE;
  SetImageStretchMode(unsigned(n), mode);
}

// Shortcuts with Ctrl held; true when the key is one of them.
bool OnControlKey(int n, HWND window, WPARAM key) {
  switch (key) {
    case 'X':
      PostMessageW(window, WM_COMMAND, IDM_IW_CUT, 0);
      return true;
    case 'C':
      PostMessageW(window, WM_COMMAND, IDM_IW_COPY, 0);
      return true;
    case 'V':
      PostMessageW(window, WM_COMMAND, IDM_IW_PASTE_KEY, 0);
      return true;
    case 'Q':
      PostMessageW(window, WM_COMMAND, IDM_IW_DESTROY, 0);
      return true;
    case 'R':
      PostMessageW(window, WM_COMMAND, IDM_IW_CLIPPING, 0);
      return true;
    case VK_ADD:
      StepZoom(n, true);
      return true;
    case VK_SUBTRACT:
      StepZoom(n, false);
      return true;
    case VK_NUMPAD0:
      if (n >= 0) SetImageZoom(unsigned(n), 100);
      return true;
    default:
      return false;
  }
}

void OnKeyDown(int n, HWND window, WPARAM key) {
  if (vnx_picking.load()) return;
  if (GetKeyState(VK_CONTROL) < 0 && OnControlKey(n, window, key)) return;
  if (ForwardRunControlKey(key, 0)) return;
  switch (key) {
    case VK_TAB:
      ToggleStretchMode(n);
      break;
    default:
      break;
  }
}

void OnCommand(HWND window, int n, int id) {
  if (vnx_image_window_hooks.runCommand && vnx_image_window_hooks.runCommand(window, n, id)) return;
  if (n < 0) return;
  unsigned image = unsigned(n);
  switch (id) {
    case IDM_IW_ZOOM50:
      SetImageZoom(image, 50);
      break;
    case IDM_IW_ZOOM100:
      SetImageZoom(image, 100);
      break;
    case IDM_IW_ZOOM200:
      SetImageZoom(image, 200);
      break;
    case IDM_IW_ZOOM_ASK:
      AskImageZoom(image);
      break;
    case IDM_IW_RESIZE:
      AskImageResize(image);
      break;
    case IDM_IW_DESTROY:
      VNX_DestroyImage(image);
      break;
    case IDM_IW_CUT:
      CutImageToClipboard(image);
      break;
    case IDM_IW_COPY:
      CopyImageToClipboard(image);
      break;
    case IDM_IW_PASTE:
      PasteClipboardIntoImage(-1, image, -1);  // the user places it
      break;
    case IDM_IW_PASTE_KEY:
      PasteClipboardIntoImage(0, image, 0);
      break;
    case IDM_IW_LOAD:
      LoadImageByMenu(vnx_images[image].window);
      break;
    case IDM_IW_SAVE:
      SaveImageByMenu(vnx_images[image].window);
      break;
    default:
      break;
  }
}

// Right and middle button: during a pick they only cancel it (on the picked
// image's window) and open no menu. Otherwise the tool menu (Ctrl held, or
// the middle button) or the image menu, unless a line input waits: a command
// would prompt on the console under it.
void OnMenuButton(HWND window, int n, bool tool_menu) {
  if (vnx_image_window_hooks.cancelButton && vnx_image_window_hooks.cancelButton(n)) return;
  if (vnx_input_busy.load() != 0) return;
  ShowImageContextMenu(window, n, tool_menu);
}

}  // namespace

LRESULT CALLBACK ImageWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
      return 0;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_CLOSE:
      OnClose(FindImageByWindow(window));
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      return OnSnapMessage(window, message, lp);
    case WM_SIZING:
      OnSizing(window, reinterpret_cast<RECT*>(lp));
      return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(FindImageByWindow(window), wp);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(FindImageByWindow(window), window, wp);
      return 0;
    case WM_MOUSEMOVE:
      if (vnx_image_window_hooks.mouseMove)
        vnx_image_window_hooks.mouseMove(FindImageByWindow(window), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_LBUTTONDOWN:
      if (vnx_image_window_hooks.leftButton)
        vnx_image_window_hooks.leftButton(FindImageByWindow(window), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_RBUTTONDOWN:
      OnMenuButton(window, FindImageByWindow(window), (wp & MK_CONTROL) != 0);
      return 0;
    case WM_MBUTTONDOWN:
      OnMenuButton(window, FindImageByWindow(window), true);
      return 0;
    case WM_DROPFILES:
      LoadDroppedFile(window, reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_COMMAND:
      OnCommand(window, FindImageByWindow(window), LOWORD(wp));
      return 0;
    default:
      return DefWindowProcW(window, message, wp, lp);
  }
}
