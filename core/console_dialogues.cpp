// The main window's console dialogues (Image Window, Input Box, Button Box):
// questions printed and answers read on console 0 from the main thread, then
// one request to the worker. They run only while the application is idle.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "core/core_private.h"

#include "image/image.h"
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
