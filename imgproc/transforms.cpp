// Flips, quarter turns and scalings of an image in place: same number, title
// and window; turns and scalings re-create the image at its new size.
#include "core/platform.h"
#include "core/scoped_gdi.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/rotation.h"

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
