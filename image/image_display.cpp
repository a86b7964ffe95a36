// Showing an image in its window at its zoom: the blit, the window text, the
// stretch mode, zoom changes and the console prompts for zoom and size.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "text/text_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Longest prefix of `text` of at most `room` bytes that ends on a character
// boundary, read the way AnsiToWide will read the whole window text: as UTF-8
// when it is valid UTF-8, else in the system code page.
size_t TitlePrefixLength(const char* text, size_t length, size_t room) {
  if (length <= room) return length;
  bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, int(length), nullptr, 0) > 0;
  if (utf8) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
    return cut;
  }
  size_t i = 0;
  while (i < length) {
    size_t step = (IsDBCSLeadByte(BYTE(text[i])) && i + 1 < length) ? 2 : 1;
    if (i + step > room) break;
    i += step;
  }
  return i;
}

// Reads one line on text window 0 into `line`; false when the input was
// cancelled (program exiting, or the console closed while waiting).
bool ReadConsoleLine(char* line) {
  line[0] = 0;
  VNX_Input(line);
  return !vnx_quit.load() && vnx_text_windows[0].in_use;
}

}  // namespace

void FormatImageWindowText(const char* title, int zoom, int bits, int star, char* out) {
  char suffix[48];
  snprintf(suffix, sizeof suffix, "(%d%%)%s%s", zoom, bits == 8 ? "[8bit]" : "", star ? "*" : "");
  if (!title) title = "";
  size_t suffix_length = strlen(suffix);
  size_t keep = TitlePrefixLength(title, strlen(title), 255 - suffix_length);
  memcpy(out, title, keep);
  memcpy(out + keep, suffix, suffix_length + 1);
}

int VNX_ShowImage(unsigned n) {
  if (!ImageInUse(n)) return 1;
  const ImageRecord& r = vnx_images[n];
  if (r.zoom == 100) {
    BitBlt(r.window_dc, 0, 0, r.width, r.height, r.memory_dc, 0, 0, SRCCOPY);
  } else {
    StretchBlt(r.window_dc, 0, 0, r.view_width, r.view_height, r.memory_dc, 0, 0, r.width, r.height, SRCCOPY);
  }
  return 0;
}

void UpdateImageTitle(unsigned n) {
  if (!ImageInUse(n)) return;
  const ImageRecord& r = vnx_images[n];
  char text[256];
  FormatImageWindowText(r.title, r.zoom, int(r.bits), GetStretchBltMode(r.memory_dc) == COLORONCOLOR, text);
  wchar_t wide[256];
  AnsiToWide(text, wide, 256);
  SetWindowTextW(r.window, wide);
}

int GetImageStretchMode(unsigned n) {
  if (!ImageInUse(n)) return 0;
  return GetStretchBltMode(vnx_images[n].window_dc);
}

int SetImageStretchMode(unsigned n, int mode) {
  if (!ImageInUse(n)) return 1;
  const ImageRecord& r = vnx_images[n];
  if (mode == HALFTONE || mode == COLORONCOLOR) {
    // HALFTONE needs the brush origin reset after the mode is set.
    SetStretchBltMode(r.window_dc, mode);
    SetBrushOrgEx(r.window_dc, 0, 0, nullptr);
    SetStretchBltMode(r.memory_dc, mode);
    SetBrushOrgEx(r.memory_dc, 0, 0, nullptr);
  }
  InvalidateImageWindow(n);
  UpdateImageTitle(n);
  return 0;
}

int SetImageZoom(unsigned n, int zoom) {
  if (!ImageInUse(n)) return 1;
  ImageRecord& r = vnx_images[n];
  // Free while the window is resized, so the messages that sends find no image.
  r.in_use = 0;
  int fitted = 0, view_width = 0, view_height = 0;
  if (FitZoom(r.width, r.height, zoom, r.size_limit_mode, &fitted, &view_width, &view_height) != 0) {
    r.in_use = 1;
    return 2;
  }
  r.zoom = fitted;
  RECT outer;
  GetWindowRect(r.window, &outer);
  int outer_width = outer.right - outer.left - r.view_width + view_width;
  int outer_height = outer.bottom - outer.top - r.view_height + view_height;
  SetWindowPos(r.window, nullptr, 0, 0, outer_width, outer_height, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
  r.view_width = view_width;
  r.view_height = view_height;
  r.in_use = 1;
  InvalidateImageWindow(n);
  UpdateImageTitle(n);
  RebuildSnapList();
  return 0;
}

int AskImageZoom(unsigned n) {
  if (!ImageInUse(n)) return 1;
  VNX_OpenTextWindow(0, -1, -1, -1, -1);
  VNX_Printf("[%d] Zoom(%%)=", int(n));
  char line[256];
  if (!ReadConsoleLine(line)) return 1;
  return SetImageZoom(n, atoi(line));
}

int AskImageResize(unsigned n) {
  if (!ImageInUse(n)) return 1;
  VNX_OpenTextWindow(0, -1, -1, -1, -1);
  VNX_Printf("[%d] New x-size(pixel)=", int(n));
  char line[256];
  if (!ReadConsoleLine(line)) return 1;
  int width = atoi(line);
  VNX_Printf("[%d] New y-size(pixel)=", int(n));
  if (!ReadConsoleLine(line)) return 1;
  int height = atoi(line);
  return VNX_ResizeImage(n, width, height);
}
