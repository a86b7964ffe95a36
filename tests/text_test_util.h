// Helpers shared by the text window tests: reading a window's off-screen
// bitmap and reusing windows between cases.
#pragma once

#include "support/test_runtime.h"
#include "text/text_window.h"

#include <cstdint>
#include <vector>

// The off-screen bitmap of a text window, copied out as 0xRRGGBB words.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> p;
  uint32_t At(int x, int y) const { return p[size_t(y) * size_t(width) + size_t(x)]; }
  // True when any pixel in [x0, x1) × [y0, y1) is not black.
  bool AnyLit(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (At(x, y) != 0) return true;
    return false;
  }
  bool AllBlack(int x0, int y0, int x1, int y1) const { return !AnyLit(x0, y0, x1, y1); }
  bool RowEquals(int y, const Pixels& other, int other_y) const {
    for (int x = 0; x < width; x++)
      if (At(x, y) != other.At(x, other_y)) return false;
    return true;
  }
};

inline Pixels CaptureTextBitmap(int n) {
  const TextWindowRecord& r = vnx_text_windows[n];
  Pixels out;
  out.width = r.width;
  out.height = r.height;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.width;
  bi.bmiHeader.biHeight = -r.height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(r.memory_dc);
  HGDIOBJ old = SelectObject(dc, dib);
  BitBlt(dc, 0, 0, r.width, r.height, r.memory_dc, 0, 0, SRCCOPY);
  GdiFlush();
  const uint32_t* words = static_cast<const uint32_t*>(bits);
  out.p.assign(words, words + size_t(r.width) * size_t(r.height));
  for (uint32_t& w : out.p) w &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  return out;
}

inline void ResizeTextClient(int n, int width, int height) {
  HWND w = vnx_text_windows[n].window;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(w, GWL_STYLE)), FALSE, 0);
  SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Text window n, current, with a cleared client area of width × height,
// the cursor home and white on black. Under Wine without a window manager
// every destroyed window costs seconds, so an open window is reused: a
// resize clears it.
inline bool FreshTextWindow(int n, int width, int height) {
  if (!vnx_text_windows[n].in_use) return VNX_OpenTextWindow(n, 0, 0, width, height) == 0;
  VNX_SelectTextWindow(n);
  ResizeTextClient(n, width + 1, height);
  ResizeTextClient(n, width, height);
  VNX_PushTextColours(0xFFFFFF, 0x000000);
  return vnx_text_windows[n].width == width && vnx_text_windows[n].height == height &&
         vnx_text_windows[n].cursor_x == 0 && vnx_text_windows[n].cursor_y == 0;
}

inline void SetCtrlState(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}
