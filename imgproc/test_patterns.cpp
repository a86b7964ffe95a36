// Synthetic test patterns drawn over the whole current image, and inversion.
// The patterns are computed as colours; an 8-bit image keeps the low byte of
// each (the pixel operation does that), except the grey pattern, which also
// installs a grey colour table.
#include "core/platform.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/patterns.h"

namespace {

// The current image when it can take a pattern: in use and at least one row.
const ImageRecord* PatternTarget() {
  const unsigned n = vnx_current_image;
  if (!ImageInUse(n) || vnx_images[n].height < 1 || vnx_images[n].width < 1) return nullptr;
  return &vnx_images[n];
}

template <typename PixelOf>
void FillCurrentImage(PixelOf pixel_of) {
  const ImageRecord* r = PatternTarget();
  if (!r) return;
  const int w = r->width, h = r->height;
  GdiFlush();  // the pixel operation writes the DIB memory directly
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) VNX_PutPixel(x, y, pixel_of(x, y, w, h));
}

void FillPlane(int kind) {
  FillCurrentImage([kind](int x, int y, int w, int h) { return PatternPlanePixel(kind, x, y, w, h); });
}

}  // namespace

void TestPatternRgb() { FillCurrentImage(PatternRgbPixel); }

void TestPatternHsv() { FillCurrentImage(PatternHsvPixel); }

void TestPatternYCrCb() { FillPlane(PLANE_YCRCB); }

void TestPatternYuv() { FillPlane(PLANE_YUV); }

void TestPatternYiq() { FillPlane(PLANE_YIQ); }

void TestPatternGrey() {
  const ImageRecord* r = PatternTarget();
  if (!r) return;
  if (r->bits == 8) {
    RGBQUAD greys[256];
    FillGreyTable(greys);
    VNX_SetColorTable(greys, 256);
  }
  const int w = r->width, h = r->height;
  GdiFlush();
  for (int x = 0; x < w; x++) {
    const uint32_t g = uint32_t(PatternGreyLevel(x, w));
    // On a 1-row image the upper line runs from row 0 to row -1; the lower
    // line then paints row 0 last.
    VNX_Line(x, 0, x, h / 2 - 1, g * 0x010101u);
    VNX_Line(x, h / 2, x, h - 1, (255 - g) * 0x010101u);
  }
}

void InvertImage(unsigned n) {
  if (!ImageInUse(n)) return;
  const ImageRecord& r = vnx_images[n];
  if (r.bits == 8) {
    // The platform's inversion turns index i into 255 - i.
    RECT all{0, 0, r.width, r.height};
    InvertRect(r.memory_dc, &all);
    GdiFlush();  // so the pixel memory shows the inversion at once
  } else {
    // On 32 bits the platform's inversion also sets the unused top byte,
    // which would turn 0x00RRGGBB words into 0xFFrrggbb; invert the colour
    // bits only, as the exclusive-or pixel operation does.
    GdiFlush();
    uint32_t* p = vnx_pixels32[n];
    const size_t count = size_t(r.width) * size_t(r.height);
    for (size_t i = 0; i < count; i++) p[i] ^= 0x00FFFFFFu;
  }
  InvalidateImageWindow(n);
}
