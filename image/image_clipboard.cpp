// Images and the clipboard: reading a bitmap that another program put there
// (CF_DIB, checked before use, or CF_BITMAP), copying an image as CF_DIB, and
// drawing a clipboard bitmap into an image.
#include "core/platform.h"

#include "core/scoped_gdi.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "image/pure/clip_rect.h"
#include "image/pure/dib_reader.h"
#include "image/pure/dib_writer.h"
#include "image/pure/palette_match.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A screen-compatible bitmap from a packed DIB block of `size` bytes. The
// block comes from another program: anything ParseDib refuses gives none.
HBITMAP BitmapFromPackedDib(const uint8_t* data, size_t size, RGBQUAD* colours, int* count) {
  DibLayout layout{};
  if (ParseDib(data, size, &layout) != DIB_OK) return nullptr;
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(layout.width) * size_t(layout.height)]);
  if (!pixels) return nullptr;
  DecodeDib(data, layout, pixels.get());

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = layout.width;
  info.bmiHeader.biHeight = -layout.height;  // decoded rows run top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ScopedGetDC screen(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen.get(), &info.bmiHeader, CBM_INIT, pixels.get(), &info, DIB_RGB_COLORS);
  if (!bitmap) return nullptr;

  if (layout.bit_count <= 8) {
    uint32_t table[256];
    int n = ReadDibColours(data, layout, table);
    for (int i = 0; i < n; i++) colours[i] = QuadOf(table[i]);
    *count = n;
  }
  return bitmap;
}

// Bitmap size of a GDI bitmap handle.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

// Copies a bitmap into image n with its top-left corner at (x, y), clipped.
void CopyBitmapIntoImage(unsigned n, HBITMAP bitmap, int x, int y) {
  const ImageRecord& r = vnx_images[n];
  SIZE size = BitmapSize(bitmap);
  if (r.bits != 8) {
    AutoDeleteDC source(CreateCompatibleDC(r.memory_dc));
    if (!source) return;
    ScopedSelectObject hold(source.get(), bitmap);
    BitBlt(r.memory_dc, x, y, size.cx, size.cy, source.get(), 0, 0, SRCCOPY);
    return;
  }
  // An 8-bit image takes the exact nearest entry of its colour table: GDI's
  // own mapping may settle for a neighbour of it.
  const PixelRect clip = ClipToImage(x, y, size.cx, size.cy, r.width, r.height);
  if (clip.Empty()) return;
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(size.cx) * size_t(size.cy)]);
  if (!pixels) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ScopedGetDC screen(nullptr);
  if (GetDIBits(screen.get(), bitmap, 0, UINT(size.cy), pixels.get(), &info, DIB_RGB_COLORS) != size.cy) return;
  uint32_t table[256];
  ReadImageColourWords(n, table);
  GdiFlush();
  const size_t stride = size_t(ImageStride8(r.width));
  for (int j = clip.y0; j < clip.y1; j++)
    MapToIndexes(table, 256, pixels.get() + size_t(j - y) * size_t(size.cx) + size_t(clip.x0 - x),
                 size_t(clip.Width()), vnx_pixels8[n] + size_t(j) * stride + size_t(clip.x0));
}

}  // namespace

HBITMAP GetClipboardBitmap(RGBQUAD* colours, int* count) {
  *count = 0;
  if (IsClipboardFormatAvailable(CF_DIB)) {
    if (!OpenClipboard(nullptr)) return nullptr;
    HBITMAP bitmap = nullptr;
    HANDLE data = GetClipboardData(CF_DIB);
    if (data) {
      // GlobalSize is the block's real size: every field is checked against it.
      SIZE_T size = GlobalSize(data);
      const void* bytes = GlobalLock(data);
      if (bytes) {
        bitmap = BitmapFromPackedDib(static_cast<const uint8_t*>(bytes), size_t(size), colours, count);
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return bitmap;
  }
  if (IsClipboardFormatAvailable(CF_BITMAP)) {
    if (!OpenClipboard(nullptr)) return nullptr;
    HBITMAP copy = nullptr;
    auto source = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (source) copy = static_cast<HBITMAP>(CopyImage(source, IMAGE_BITMAP, 0, 0, 0));
    CloseClipboard();
    return copy;
  }
  return nullptr;
}

namespace {

// True when the image's packed DIB reached the clipboard.
bool PutImageOnClipboard(unsigned n) {
  if (!ImageInUse(n)) return false;
  const ImageRecord& r = vnx_images[n];
  if (!OpenClipboard(r.window)) return false;
  EmptyClipboard();
  uint32_t size = PackedDibSize(r.width, r.height, int(r.bits));
  HGLOBAL memory = size ? GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size) : nullptr;
  void* bytes = memory ? GlobalLock(memory) : nullptr;
  if (!bytes) {
    if (memory) GlobalFree(memory);
    CloseClipboard();
    VNX_Pause("No enough memory for copy");
    return false;
  }
  GdiFlush();  // GDI may still hold drawing for the DIB section
  int written;
  if (r.bits == 8) {
    RGBQUAD table[256] = {};
    GetDIBColorTable(r.memory_dc, 0, 256, table);
    written = WritePackedDib(vnx_pixels8[n], r.width, r.height, size_t(ImageStride8(r.width)), 8,
                             reinterpret_cast<const uint8_t*>(table), static_cast<uint8_t*>(bytes), size);
  } else {
    written = WritePackedDib(reinterpret_cast<const uint8_t*>(vnx_pixels32[n]), r.width, r.height,
                             size_t(r.width) * 4, 32, nullptr, static_cast<uint8_t*>(bytes), size);
  }
  GlobalUnlock(memory);
  // The clipboard owns the block once it takes it; otherwise it is ours to free.
  bool placed = written == 0 && SetClipboardData(CF_DIB, memory) != nullptr;
  if (!placed) GlobalFree(memory);
  CloseClipboard();
  return placed;
}

}  // namespace

void CopyImageToClipboard(unsigned n) { PutImageOnClipboard(n); }

int CutImageToClipboard(unsigned n) {
  // Clearing after a failed copy would lose the picture.
  if (!PutImageOnClipboard(n)) return 1;
  VNX_ClearImage(n);
  InvalidateImageWindow(n);
  return 0;
}

void PasteClipboardIntoImage(int x, unsigned n, int y) {
  if (!ImageInUse(n)) return;
  RGBQUAD colours[256];
  int count = 0;
  ScopedGdiObj<HBITMAP> bitmap(GetClipboardBitmap(colours, &count));
  if (!bitmap) return;
  SIZE size = BitmapSize(bitmap.get());
  if (x == -1 || y == -1) {
    int px = 0, py = 0;
    if (!vnx_image_window_hooks.placeRect) return;
    if (vnx_image_window_hooks.placeRect(n, size.cx, size.cy, &px, &py) != 0 || !ImageInUse(n)) return;
    x = px - size.cx / 2;
    y = py - size.cy / 2;
  }
  if (count > 0) {
    // The colour table belongs to image n, which need not be current (Ctrl+V).
    unsigned current = vnx_current_image;
    vnx_current_image = n;
    VNX_SetColorTable(colours, count);
    vnx_current_image = current;
  }
  CopyBitmapIntoImage(n, bitmap.get(), x, y);
  InvalidateImageWindow(n);
}

void DrawBitmapIntoCurrentImage(HBITMAP bitmap) {
  if (!bitmap) return;
  unsigned n = vnx_current_image;
  if (ImageInUse(n)) CopyBitmapIntoImage(n, bitmap, 0, 0);
  DeleteObject(bitmap);
}
