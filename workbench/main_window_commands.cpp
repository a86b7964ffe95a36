// The main window's commands beyond run control, on the main thread: the
// console dialogues (Image Window, Input Box, Button Box: questions printed
// and answers read on console 0, then one request to the worker; they run
// only while the application is idle), Text Window, Window Info., Paste as a
// new image, and files dropped on the main window.
#include "core/platform.h"
#include "workbench/workbench.h"

#include "boxes/boxes.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "picture/picture_loader.h"
#include "text/text_window.h"

#include <cstdio>
#include <cstdlib>

namespace {

int ReadNumber() {
  char line[256] = "";  // left untouched when no console is open
  VNX_Input(line);
  return atoi(line);
}

// Console 0 opened by the worker through the mailbox (this runs on the main
// thread) and made current, whichever console was current before. False when
// the worker no longer serves requests. Unlike EnsureTextWindow, which runs on
// the worker, keeps an open current console and opens 0 itself.
bool RequestTextWindowZeroAsCurrent() {
  if (RequestOpenTextWindow(0) == REQ_NOT_SERVED) return false;
  if (vnx_text_windows[0].in_use) vnx_current_text_window = 0;
  return true;
}

}  // namespace

void ImageWindowDialogue() {
  if (!RequestTextWindowZeroAsCurrent()) return;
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
  if (!RequestTextWindowZeroAsCurrent()) return;
  VNX_Printf("Creating InpuxBox...\n");
  VNX_Printf("How many items? >");
  int items = ReadNumber();
  if (vnx_quit.load()) return;
  RequestOpenInputBox(items);
}

void ButtonBoxDialogue() {
  if (!RequestTextWindowZeroAsCurrent()) return;
  VNX_Printf("Creating ButtonBox...\n");
  VNX_Printf("Number[X]=>");
  int columns = ReadNumber();
  if (vnx_quit.load()) return;
  VNX_Printf("Number[Y]=>");
  int rows = ReadNumber();
  if (vnx_quit.load()) return;
  RequestOpenButtonBox(columns, rows);
}

namespace {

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

void WindowInfo() {
  int t = vnx_current_text_window;
  if (t < 0 || t >= 256 || !vnx_text_windows[t].in_use) {
    if (RequestOpenTextWindow(0) == REQ_NOT_SERVED) return;
    t = vnx_current_text_window;
  }
  if (t >= 0 && t < 256 && vnx_text_windows[t].in_use)
    PostMessageW(vnx_text_windows[t].window, WM_COMMAND, IDM_WINDOW_INFO, 0);
}

void NewTextWindow() {
  for (int n = 0; n < 256; n++) {
    if (!vnx_text_windows[n].in_use) {
      RequestOpenTextWindow(n);
      return;
    }
  }
}

}  // namespace

bool RunMainWindowCommand(int id) {
  switch (id) {
    case IDM_WINDOW_INFO:
      WindowInfo();
      return true;
    case IDM_TEXT_WINDOW:
      NewTextWindow();
      return true;
    case IDM_IMAGE_WINDOW:
      ImageWindowDialogue();
      return true;
    case IDM_INPUT_BOX:
      InputBoxDialogue();
      return true;
    case IDM_BUTTON_BOX:
      ButtonBoxDialogue();
      return true;
    case IDM_MAIN_PASTE:
      PasteAsNewImage();
      return true;
    default:
      return false;
  }
}

void OpenFilesDroppedOnMainWindow(HDROP drop) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  int n = 0;
  for (UINT i = 0; i < count && !VnxExitBegun(); i++) {
    wchar_t name[260];
    if (!DragQueryFileW(drop, i, name, 260)) continue;
    wchar_t full[260];
    wchar_t* file_part = nullptr;
    DWORD len = GetFullPathNameW(name, 260, full, &file_part);
    if (len == 0 || len >= 260 || !file_part || !*file_part) continue;
    int width = 0, height = 0;
    {
      // Opened as the image window will load it, for its size alone.
      PictureFile picture;
      if (picture.Open(full, PictureLimits{}, PictureUse::kDrawing) == PictureStatus::kOk) {
        width = picture.Width();
        height = picture.Height();
      }
    }
    char full_a[260], file_a[260];
    WideToAnsi(full, full_a, 260);
    WideToAnsi(file_part, file_a, 260);
    if (width <= 0 || height <= 0) continue;
    while (n < 256) {
      char title[300];
      snprintf(title, sizeof title, "%03d %.255s", n, file_a);
      int result = RequestCreateImage(n, title, width, height, 32);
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
