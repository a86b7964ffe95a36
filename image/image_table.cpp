// The image table: creating, destroying and re-creating images with their
// windows, the current image and its history, 8-bit colour tables, and the
// window-size limits that the zoom keeps to.
#include "core/platform.h"
#include "core/scoped_gdi.h"
#include "core/vornix_core.h"
#include "image/image.h"

#include <intrin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// All written on the worker thread only.
ImageRecord vnx_images[256];
uint32_t* vnx_pixels32[256];
uint8_t* vnx_pixels8[256];
unsigned vnx_current_image = 0;
unsigned vnx_image_history[8];

namespace {

const DWORD kImageWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

// GDI sizes a DIB section in 32-bit arithmetic; anything larger cannot be made.
const int64_t kMaxImageBytes = 0x7FFFFFFF;

int64_t RowBytes(int width, int bits) { return bits == 8 ? (int64_t(width) + 3) / 4 * 4 : int64_t(width) * 4; }

char* CopyTitle(const char* title) {
  if (!title) title = "";
  size_t length = strlen(title);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy) memcpy(copy, title, length + 1);
  return copy;
}

HBITMAP CreateImageBitmap(int width, int height, int bits, void** pixels) {
  BitmapInfo256 info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = -height;  // rows run top-down
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bits);
  info.header.biCompression = BI_RGB;
  FillGreyTable(info.colours);
  *pixels = nullptr;
  ScopedGdiObj<HBITMAP> bitmap(
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, pixels, nullptr, 0));
  // Trust the layout only when GDI made the bitmap exactly as asked.
  DIBSECTION section{};
  if (!bitmap || !*pixels || GetObjectW(bitmap.get(), sizeof section, &section) != int(sizeof section) ||
      section.dsBm.bmWidth != width || section.dsBm.bmHeight != height ||
      int64_t(section.dsBm.bmWidthBytes) != RowBytes(width, bits)) {
    *pixels = nullptr;
    return nullptr;
  }
  return bitmap.release();
}

// Creation with the window's corner either relative to the work area (-1 for
// the system's choice) or, for a re-creation, exactly where it was on screen.
int CreateImageAt(unsigned n, const char* title, int x, int y, bool screen_corner, int width, int height, int bits,
                  int zoom) {
  if (n >= 256) return 4;
  if (vnx_images[n].in_use) return 1;
  if (bits != 8 && bits != 32) return 3;
  ImageRecord& r = vnx_images[n];
  r.bits = uint32_t(bits);
  r.size_limit_mode = 1;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  r.width = width;
  r.height = height;

  int fitted = 0, view_width = 0, view_height = 0;
  if (FitZoom(width, height, zoom, r.size_limit_mode, &fitted, &view_width, &view_height) != 0) return 2;
  r.view_width = view_width;
  r.view_height = view_height;
  r.zoom = fitted;

  // Refuse sizes GDI cannot hold before any window appears.
  if (RowBytes(width, bits) * height > kMaxImageBytes) return 3;

  int left = CW_USEDEFAULT, top = CW_USEDEFAULT;
  if (screen_corner) {
    left = x;
    top = y;
  } else {
    RECT work{0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (x != -1) left = x + work.left;
    if (y != -1) top = y + work.top;
  }
  RECT frame{0, 0, view_width, view_height};
  AdjustWindowRectEx(&frame, kImageWindowStyle, FALSE, 0);

  char* title_copy = CopyTitle(title);
  if (!title_copy) return 3;
  r.title = title_copy;

  char text[256];
  FormatImageWindowText(title_copy, fitted, bits, 0, text);
  wchar_t wide_text[256];
  AnsiToWide(text, wide_text, 256);
  HWND window = CreateWindowExW(0, L"vnx_iw", wide_text, kImageWindowStyle, left, top, frame.right - frame.left,
                                frame.bottom - frame.top, VNXMAINWINDOW, nullptr, vnx_hinstance, nullptr);
  if (!window) {
    free(title_copy);
    r.title = nullptr;
    return 3;
  }
  r.window = window;
  UpdateWindow(window);
  SetForegroundWindow(window);
  DragAcceptFiles(window, TRUE);

  HDC window_dc = GetDC(window);
  SetStretchBltMode(window_dc, HALFTONE);
  SetBrushOrgEx(window_dc, 0, 0, nullptr);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  if (memory_dc) {
    SetStretchBltMode(memory_dc, HALFTONE);
    SetBrushOrgEx(memory_dc, 0, 0, nullptr);
  }

  void* pixels = nullptr;
  HBITMAP bitmap = memory_dc ? CreateImageBitmap(width, height, bits, &pixels) : nullptr;
  if (!bitmap) {
    // Nothing of the half-made image may outlive the failure.
    if (memory_dc) DeleteDC(memory_dc);
    ReleaseDC(window, window_dc);
    DestroyWindow(window);
    free(title_copy);
    r.title = nullptr;
    r.window = nullptr;
    return 3;
  }
  r.window_dc = window_dc;
  r.memory_dc = memory_dc;
  r.bitmap = bitmap;
  r.previous_bitmap = SelectObject(memory_dc, bitmap);
  vnx_pixels32[n] = static_cast<uint32_t*>(pixels);
  vnx_pixels8[n] = static_cast<uint8_t*>(pixels);
  memset(pixels, 0, size_t(RowBytes(width, bits) * height));

  r.in_use = 1;
  // The first paint came while the record was still free.
  InvalidateImageWindow(n);
  RebuildSnapList();
  VNX_SelectImage(n);
  return 0;
}

}  // namespace

void ResetImageTables() {
  for (auto& r : vnx_images) r.in_use = 0;
  vnx_current_image = 0;
  for (auto& h : vnx_image_history) h = 0;
}

namespace {

// The measurement loop clears two plot images every frame. A string store
// (rep stosd) fills large blocks in whole cache lines; the C library's
// memset under Wine stores four bytes at a time.
void ZeroWords(uint32_t* words, size_t count) {
#if defined(__i386__) || defined(__x86_64__)
  static_assert(sizeof(unsigned long) == 4, "Windows' unsigned long is a 32-bit word");
  __stosd(reinterpret_cast<unsigned long*>(words), 0, count);
#else
  memset(words, 0, count * 4);
#endif
}

}  // namespace

void VNX_ClearImage(unsigned n) {
  if (!ImageInUse(n)) return;
  const ImageRecord& r = vnx_images[n];
  if (r.width <= 0 || r.height <= 0) return;
  if (r.bits == 32 && vnx_pixels32[n]) ZeroWords(vnx_pixels32[n], size_t(r.height) * size_t(r.width));
  else if (r.bits == 8 && vnx_pixels8[n]) memset(vnx_pixels8[n], 0, size_t(r.height) * size_t(ImageStride8(r.width)));
}

void FillGreyTable(RGBQUAD* colours) {
  for (int i = 0; i < 256; i++) colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

void ReadImageColourWords(unsigned n, uint32_t* words) {
  RGBQUAD quads[256] = {};
  if (ImageInUse(n)) GetDIBColorTable(vnx_images[n].memory_dc, 0, 256, quads);
  for (int i = 0; i < 256; i++) words[i] = ColourWordOf(quads[i]);
}

int CreateImage(unsigned n, const char* title, int x, int y, int width, int height, int bits, int zoom) {
  return CreateImageAt(n, title, x, y, false, width, height, bits, zoom);
}

int VNX_CreateImage(unsigned n, const char* title, int x, int y, int width, int height, int zoom) {
  return CreateImage(n, title, x, y, width, height, 32, zoom);
}

int VNX_CreateImage8(unsigned n, const char* title, int x, int y, int width, int height, int zoom) {
  return CreateImage(n, title, x, y, width, height, 8, zoom);
}

int VNX_DestroyImage(unsigned n) {
  if (!ImageInUse(n)) return 1;
  ImageRecord& r = vnx_images[n];
  r.in_use = 0;
  SelectObject(r.memory_dc, r.previous_bitmap);
  DeleteObject(r.bitmap);
  DeleteDC(r.memory_dc);
  ReleaseDC(r.window, r.window_dc);
  free(r.title);
  HWND window = r.window;
  r.bitmap = nullptr;
  r.previous_bitmap = nullptr;
  r.memory_dc = nullptr;
  r.window_dc = nullptr;
  r.title = nullptr;
  r.window = nullptr;
  DestroyWindow(window);
  return 0;
}

int VNX_ResizeImage(unsigned n, int width, int height) {
  if (!ImageInUse(n)) return 1;
  ImageRecord& r = vnx_images[n];
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  // A size that cannot be shown or held is refused while the old image still
  // stands, rather than after it has been destroyed.
  int fitted = 0, view_width = 0, view_height = 0;
  if (FitZoom(width, height, r.zoom, r.size_limit_mode, &fitted, &view_width, &view_height) != 0) return 2;
  if (RowBytes(width, int(r.bits)) * height > kMaxImageBytes) return 3;

  char title[256];
  snprintf(title, sizeof title, "%s", r.title ? r.title : "");
  int bits = int(r.bits);
  int zoom = r.zoom;
  int old_width = r.width, old_height = r.height;
  RECT outer{0, 0, 0, 0};
  GetWindowRect(r.window, &outer);
  int stretch_mode = GetStretchBltMode(r.window_dc);
  RGBQUAD colours[256];
  if (bits == 8) GetDIBColorTable(r.memory_dc, 0, 256, colours);

  VNX_DestroyImage(n);
  // The window stays exactly where it was on screen.
  int result = CreateImageAt(n, title, outer.left, outer.top, true, width, height, bits, zoom);
  if (result != 0) {
    // GDI refused the new bitmap after all: bring the old size back so the
    // number does not vanish under its user.
    if (CreateImageAt(n, title, outer.left, outer.top, true, old_width, old_height, bits, zoom) != 0) return result;
  }
  if (bits == 8) SetDIBColorTable(vnx_images[n].memory_dc, 0, 256, colours);
  SetImageStretchMode(n, stretch_mode);
  return result;
}

int VNX_SelectImage(unsigned n) {
  if (!ImageInUse(n)) return 1;
  for (int i = 7; i > 0; i--) vnx_image_history[i] = vnx_image_history[i - 1];
  vnx_image_history[0] = vnx_current_image;
  vnx_current_image = n;
  return 0;
}

int VNX_PreviousImage() {
  unsigned m = vnx_image_history[0];
  if (!ImageInUse(m)) return 1;
  vnx_current_image = m;
  for (int i = 0; i < 7; i++) vnx_image_history[i] = vnx_image_history[i + 1];
  return 0;
}

int VNX_SetColorTable(const RGBQUAD* colours, int count) {
  unsigned n = vnx_current_image;
  if (!ImageInUse(n)) return 1;
  if (vnx_images[n].bits != 8) return 2;
  if (count > 256) count = 256;
  if (colours && count > 0) SetDIBColorTable(vnx_images[n].memory_dc, 0, UINT(count), colours);
  InvalidateImageWindow(n);
  return 0;
}

int VNX_GetColorTable(RGBQUAD* colours) {
  unsigned n = vnx_current_image;
  if (!ImageInUse(n)) return 1;
  if (vnx_images[n].bits != 8) return 2;
  if (colours) GetDIBColorTable(vnx_images[n].memory_dc, 0, 256, colours);
  return 0;
}

int FindImageByWindow(HWND window) {
  if (!window) return -1;
  for (int n = 0; n < 256; n++) {
    if (vnx_images[n].in_use && vnx_images[n].window == window) return n;
  }
  return -1;
}

int SelectImageByWindow(HWND window) {
  int n = FindImageByWindow(window);
  VNX_SelectImage(unsigned(n));
  return n;
}

SizeLimits GetImageSizeLimits(int mode) {
  SizeLimits limits{0, 0, 0, 0};
  int screen_width = GetSystemMetrics(SM_CXSCREEN);
  int screen_height = GetSystemMetrics(SM_CYSCREEN);
  if (mode == 1) {
    int frame = GetSystemMetrics(SM_CXFRAME);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    limits.min_width = GetSystemMetrics(SM_CXMIN) - 2 * frame;
    limits.min_height = GetSystemMetrics(SM_CYMIN) - 2 * frame - caption;
    limits.max_width = screen_width;
    limits.max_height = screen_height - caption;
  } else if (mode == 0) {
    limits.min_width = 1;
    limits.min_height = 1;
    limits.max_width = 2 * screen_width;
    limits.max_height = 2 * screen_height;
  }
  return limits;
}

int FitZoom(int width, int height, int zoom, int mode, int* zoom_out, int* view_width, int* view_height) {
  // Unknown modes have no limits to keep to, so no zoom fits them.
  if (mode != 0 && mode != 1) return 2;
  ZoomFit fit = FitZoomToLimits(width, height, zoom, GetImageSizeLimits(mode));
  if (!fit.ok) return 2;
  if (zoom_out) *zoom_out = fit.zoom;
  if (view_width) *view_width = fit.view_width;
  if (view_height) *view_height = fit.view_height;
  return 0;
}
