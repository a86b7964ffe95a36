// Flips, quarter turns and scalings of an image in place: same number, title
// and window; turns and scalings re-create the image at its new size. And
// clipping: a region of an image copied into a new one.
#include "core/platform.h"
#include "core/scoped_gdi.h"
#include "image/image.h"
#include "imgproc/colour_readings.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/rotation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

int BytesPerPixel(unsigned n) { return vnx_images[n].bits == 8 ? 1 : 4; }

int StrideOf(unsigned n) {
  const ImageRecord& r = vnx_images[n];
  return r.bits == 8 ? ImageStride8(r.width) : r.width * 4;
}

void* PixelsOf(unsigned n) {
  return vnx_images[n].bits == 8 ? static_cast<void*>(vnx_pixels8[n]) : static_cast<void*>(vnx_pixels32[n]);
}

void Flip(unsigned n, bool left_right) {
  if (!ImageInUse(n)) return;
  const ImageRecord& r = vnx_images[n];
  GdiFlush();  // the pixels are touched directly below
  if (left_right) {
    MirrorLeftRight(PixelsOf(n), r.width, r.height, StrideOf(n), BytesPerPixel(n));
  } else {
    MirrorTopBottom(PixelsOf(n), r.width, r.height, StrideOf(n), BytesPerPixel(n));
  }
  InvalidateImageWindow(n);
}

// Packed copy of all rows (no padding) of image n.
void CopyPacked(unsigned n, uint8_t* out) {
  const ImageRecord& r = vnx_images[n];
  const size_t row_bytes = size_t(r.width) * BytesPerPixel(n);
  const uint8_t* in = static_cast<const uint8_t*>(PixelsOf(n));
  for (int y = 0; y < r.height; y++) std::memcpy(out + y * row_bytes, in + size_t(y) * StrideOf(n), row_bytes);
}

void RestorePacked(unsigned n, const uint8_t* in) {
  const ImageRecord& r = vnx_images[n];
  const size_t row_bytes = size_t(r.width) * BytesPerPixel(n);
  uint8_t* out = static_cast<uint8_t*>(PixelsOf(n));
  for (int y = 0; y < r.height; y++) std::memcpy(out + size_t(y) * StrideOf(n), in + y * row_bytes, row_bytes);
}

int Rotate(unsigned n, bool clockwise) {
  if (!ImageInUse(n)) return 1;
  const int w = vnx_images[n].width, h = vnx_images[n].height;
  const int bpp = BytesPerPixel(n);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * size_t(bpp)]);
  if (!buffer) return 3;
  GdiFlush();
  CopyPacked(n, buffer.get());

  const int result = VNX_ResizeImage(n, h, w);
  if (result != 0) {
    // The re-creation may have brought the old size back, cleared: give it
    // its pixels again rather than lose them.
    if (ImageInUse(n) && vnx_images[n].width == w && vnx_images[n].height == h) {
      RestorePacked(n, buffer.get());
      InvalidateImageWindow(n);
    }
    return result;
  }
  RotatePixels(buffer.get(), w, h, bpp, PixelsOf(n), StrideOf(n), clockwise);
  InvalidateImageWindow(n);
  return 0;
}

}  // namespace

void FlipImageHorizontal(unsigned n) { Flip(n, true); }

void FlipImageVertical(unsigned n) { Flip(n, false); }

int RotateImageRight(unsigned n) { return Rotate(n, true); }

int RotateImageLeft(unsigned n) { return Rotate(n, false); }

int ScaleImage(unsigned n, int per_mille) {
  if (!ImageInUse(n) || per_mille < 1) return 1;
  const int w = vnx_images[n].width, h = vnx_images[n].height;
  const int new_w = ScaledLength(w, per_mille), new_h = ScaledLength(h, per_mille);

  // A temporary copy of the image, since the re-creation clears it. The
  // bitmap outlives the DC's selection of it (guards end in reverse order).
  // With a DIB section selected, the compatible bitmap is a DIB of the same
  // format and colour table, so 8-bit indices survive the round trip.
  ScopedGdiObj<HBITMAP> copy(CreateCompatibleBitmap(vnx_images[n].memory_dc, w, h));
  AutoDeleteDC copy_dc(CreateCompatibleDC(vnx_images[n].memory_dc));
  if (!copy || !copy_dc) return 3;
  ScopedSelectObject hold(copy_dc.get(), copy.get());
  BitBlt(copy_dc.get(), 0, 0, w, h, vnx_images[n].memory_dc, 0, 0, SRCCOPY);

  const int result = VNX_ResizeImage(n, new_w, new_h);
  if (result == 0) {
    // Under the stretch mode of the (re-created) memory DC.
    StretchBlt(vnx_images[n].memory_dc, 0, 0, new_w, new_h, copy_dc.get(), 0, 0, w, h, SRCCOPY);
  } else if (ImageInUse(n) && vnx_images[n].width == w && vnx_images[n].height == h) {
    // The old size came back, cleared: put the pixels back.
    BitBlt(vnx_images[n].memory_dc, 0, 0, w, h, copy_dc.get(), 0, 0, SRCCOPY);
  }
  GdiFlush();
  InvalidateImageWindow(n);
  return result;
}

int ClipImageRegion(unsigned n, int x0, int y0, int x1, int y1) {
  if (!ImageInUse(n)) return -1;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const int64_t w = int64_t(x1) - x0 + 1, h = int64_t(y1) - y0 + 1;
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return -1;
  char title[512];
  snprintf(title, sizeof title, "(%d,%d)-(%d,%d)", x0, y0, x1, y1);
  const int bits = int(vnx_images[n].bits);
  const int clip = CreateResultImage(title, int(w), int(h), bits);
  if (clip < 0) return -1;
  const ImageRecord& source = vnx_images[n];
  const ImageRecord& target = vnx_images[clip];
  if (bits == 8) {
    RGBQUAD colours[256];
    const UINT count = GetDIBColorTable(source.memory_dc, 0, 256, colours);
    if (count > 0) SetDIBColorTable(target.memory_dc, 0, count, colours);
  }
  // Copied as memory rather than blitted: a blit between 8-bit bitmaps maps
  // through the colour tables, which turns indices of repeated colours into
  // the first of them. Parts of the rectangle outside the source stay 0.
  GdiFlush();
  const int bpp = bits == 8 ? 1 : 4;
  const size_t source_stride = bits == 8 ? size_t(ImageStride8(source.width)) : size_t(source.width) * 4;
  const size_t target_stride = bits == 8 ? size_t(ImageStride8(target.width)) : size_t(target.width) * 4;
  const uint8_t* from = vnx_pixels8[n];
  uint8_t* to = vnx_pixels8[clip];
  const int left = std::max(x0, 0), right = std::min(x1, source.width - 1);
  for (int y = 0; y < int(h) && left <= right; y++) {
    const int sy = y0 + y;
    if (sy < 0 || sy >= source.height) continue;
    std::memcpy(to + size_t(y) * target_stride + size_t(left - x0) * bpp,
                from + size_t(sy) * source_stride + size_t(left) * bpp, size_t(right - left + 1) * bpp);
  }
  VNX_ShowImage(unsigned(clip));
  return clip;
}
