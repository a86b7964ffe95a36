// Drawing into the current image's pixel memory: pixels, lines, boxes,
// circles, the flood fill and bitmap-font text. Every pixel passes a bounds
// check against the current image; pixels outside are dropped. Nothing here
// repaints a window: callers invalidate afterwards. Worker thread only.
#include "core/platform.h"

#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/bitmap_font.h"
#include "imgproc/pure/raster.h"


#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

// ---- drawing state (worker thread; callers set it directly) ----
uint32_t vnx_color = 0x00FFFFFF;
uint32_t vnx_tc = 0;
uint32_t vnx_tttc = 0x00FFFFFF;
int vnx_tx = 0;
int vnx_ty = 0;
int vnx_tx0 = 0;
int vnx_lastx = 0;
int vnx_lasty = 0;

COLORREF vnx_custom_colours[16];

void ResetDrawingState() {
  vnx_color = 0x00FFFFFF;
  vnx_tc = 0;
  vnx_tttc = 0x00FFFFFF;
  vnx_tx = vnx_ty = vnx_tx0 = 0;
  vnx_lastx = vnx_lasty = 0;
}

namespace {

// The current image as one primitive sees it, looked up once per call. An
// image number out of range, a record not in use or missing pixel memory
// reads as a 0 x 0 image, so everything is dropped.
struct Canvas {
  uint32_t* p32 = nullptr;
  uint8_t* p8 = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;   // pixels per row: width (32-bit) or the padded width (8-bit)

  bool Inside(int x, int y) const {
    return unsigned(x) < unsigned(width) && unsigned(y) < unsigned(height);
  }
  bool Inside64(int64_t x, int64_t y) const {
    return x >= 0 && x < width && y >= 0 && y < height;
  }
  // Callers have checked Inside.
  void Store(int x, int y, uint32_t colour) const {
    size_t i = size_t(y) * stride + size_t(x);
    if (p32)
      p32[i] = colour;
    else
      p8[i] = uint8_t(colour);
  }
  void Invert(int x, int y) const {
    size_t i = size_t(y) * stride + size_t(x);
    if (p32)
      p32[i] ^= 0x00FFFFFFu;
    else
      p8[i] ^= 0xFFu;
  }
  uint32_t Load(int x, int y) const {
    size_t i = size_t(y) * stride + size_t(x);
    return p32 ? p32[i] : p8[i];
  }
  // What a store of `colour` leaves in a pixel.
  uint32_t Stored(uint32_t colour) const { return p32 ? colour : (colour & 0xFFu); }

  void Put(int x, int y, uint32_t colour) const {
    if (Inside(x, y)) Store(x, y, colour);
  }
  void Xor(int x, int y) const {
    if (Inside(x, y)) Invert(x, y);
  }
};

Canvas CanvasOf(unsigned n) {
  Canvas c;
  if (!ImageInUse(n)) return c;
  const ImageRecord& r = vnx_images[n];
  if (r.width <= 0 || r.height <= 0) return c;
  if (r.bits == 32 && vnx_pixels32[n]) {
    c.p32 = vnx_pixels32[n];
    c.stride = size_t(r.width);
  } else if (r.bits == 8 && vnx_pixels8[n]) {
    c.p8 = vnx_pixels8[n];
    c.stride = size_t(ImageStride8(r.width));
  } else {
    return c;
  }
  c.width = r.width;
  c.height = r.height;
  return c;
}

Canvas CurrentCanvas() { return CanvasOf(vnx_current_image); }

void RecordLastPoint(int64_t x, int64_t y) {
  // Far-off shapes can end beyond int; keep the low 32 bits, as a wrap would.
  vnx_lastx = int(uint32_t(uint64_t(x)));
  vnx_lasty = int(uint32_t(uint64_t(y)));
}

void LineOn(const Canvas& c, int x0, int y0, int x1, int y1, uint32_t colour) {
  vnx_lastx = x1;
  vnx_lasty = y1;
  WalkLineClipped(x0, y0, x1, y1, c.width, c.height,
                  [&](int x, int y) { c.Put(x, y, colour); });
}

void XorLineOn(const Canvas& c, int x0, int y0, int x1, int y1) {
  vnx_lastx = x1;
  vnx_lasty = y1;
  WalkLineClipped(x0, y0, x1, y1, c.width, c.height, [&](int x, int y) { c.Xor(x, y); });
}

// Row y from x0 to x1 (x0 <= x1), coordinates that may lie beyond int.
template <class Op>
void SpanOn(const Canvas& c, int64_t x0, int64_t x1, int64_t y, Op op) {
  if (y < 0 || y >= c.height) return;
  if (x0 < 0) x0 = 0;
  if (x1 >= c.width) x1 = c.width - 1;
  for (int64_t x = x0; x <= x1; x++) op(int(x), int(y));
}

void SortCorners(int* x0, int* y0, int* x1, int* y1) {
  if (*x0 > *x1) std::swap(*x0, *x1);
  if (*y0 > *y1) std::swap(*y0, *y1);
}

// Rows first..last of a box, limited to the image: rows outside draw nothing,
// so a box reaching far beyond the image costs only its visible rows.
void ClipRows(const Canvas& c, int64_t* first, int64_t* last) {
  if (*first < 0) *first = 0;
  if (*last > int64_t(c.height) - 1) *last = int64_t(c.height) - 1;
}

}  // namespace

// ---- pixels ----

void VNX_PutPixel(int x, int y, uint32_t colour) {
  vnx_lastx = x;
  vnx_lasty = y;
  CurrentCanvas().Put(x, y, colour);
}

void PlotPixel(int x, int y, uint32_t colour) { CurrentCanvas().Put(x, y, colour); }

uint32_t VNX_GetPixel(int x, int y) {
  Canvas c = CurrentCanvas();
  return c.Inside(x, y) ? c.Load(x, y) : 0;
}

uint32_t GetPixelOrNone(int x, int y) {
  Canvas c = CurrentCanvas();
  return c.Inside(x, y) ? c.Load(x, y) : 0xFFFFFFFFu;
}

void VNX_XorPixel(int x, int y) {
  vnx_lastx = x;
  vnx_lasty = y;
  CurrentCanvas().Xor(x, y);
}

void XorPlotPixel(int x, int y) { CurrentCanvas().Xor(x, y); }

// ---- lines and boxes ----

void VNX_Line(int x0, int y0, int x1, int y1, uint32_t colour) {
  LineOn(CurrentCanvas(), x0, y0, x1, y1, colour);
}

void VNX_XorLine(int x0, int y0, int x1, int y1) { XorLineOn(CurrentCanvas(), x0, y0, x1, y1); }

void VNX_Box(int x0, int y0, int x1, int y1) {
  Canvas c = CurrentCanvas();
  LineOn(c, x0, y0, x1, y0, vnx_color);
  LineOn(c, x1, y0, x1, y1, vnx_color);
  LineOn(c, x1, y1, x0, y1, vnx_color);
  LineOn(c, x0, y1, x0, y0, vnx_color);
}

void VNX_FillBox(int x0, int y0, int x1, int y1) {
  Canvas c = CurrentCanvas();
  SortCorners(&x0, &y0, &x1, &y1);
  LineOn(c, x0, y0, x1, y0, vnx_color);
  LineOn(c, x1, y0, x1, y1, vnx_color);
  LineOn(c, x1, y1, x0, y1, vnx_color);
  LineOn(c, x0, y1, x0, y0, vnx_color);
  if (int64_t(x1) - x0 < 2 || int64_t(y1) - y0 < 2) return;
  int64_t first = int64_t(y0) + 1, last = int64_t(y1) - 1;
  ClipRows(c, &first, &last);
  for (int64_t y = first; y <= last; y++) LineOn(c, x0 + 1, int(y), x1 - 1, int(y), vnx_color);
  // As if every inner row had been drawn: the last one ends the walk.
  vnx_lastx = x1 - 1;
  vnx_lasty = y1 - 1;
}

void VNX_XorBox(int x0, int y0, int x1, int y1) {
  Canvas c = CurrentCanvas();
  SortCorners(&x0, &y0, &x1, &y1);
  XorLineOn(c, x0, y0, x1, y0);
  if (y1 != y0) XorLineOn(c, x0, y1, x1, y1);
  if (int64_t(y1) - y0 > 1) {
    XorLineOn(c, x0, y0 + 1, x0, y1 - 1);
    XorLineOn(c, x1, y0 + 1, x1, y1 - 1);
  }
}

void VNX_XorFillBox(int x0, int y0, int x1, int y1) {
  Canvas c = CurrentCanvas();
  SortCorners(&x0, &y0, &x1, &y1);
  int64_t first = y0, last = y1;
  ClipRows(c, &first, &last);
  for (int64_t y = first; y <= last; y++) XorLineOn(c, x0, int(y), x1, int(y));
  vnx_lastx = x1;
  vnx_lasty = y1;
}

// ---- circles ----

namespace {

// The outline, pixel by pixel in the recording form: the last point is the
// last pixel of the walk. A negative radius draws nothing and records nothing.
template <class Op>
void CircleOn(const Canvas& c, int cx, int cy, int r, Op op) {
  if (r < 0) return;
  int64_t lx = cx, ly = cy;
  WalkCircle(r, [&](int dx, int dy) {
    lx = int64_t(cx) + dx;
    ly = int64_t(cy) + dy;
    if (c.Inside64(lx, ly)) op(int(lx), int(ly));
  });
  RecordLastPoint(lx, ly);
}

// The disc as one span per row, each drawn like a line from left to right.
template <class Op>
void DiscOn(const Canvas& c, int cx, int cy, int r, Op op) {
  if (r < 0) return;
  int64_t lx = cx, ly = cy;
  WalkDiscSpans(r, [&](int dy, int half) {
    lx = int64_t(cx) + half;
    ly = int64_t(cy) + dy;
    SpanOn(c, int64_t(cx) - half, lx, ly, op);
  });
  RecordLastPoint(lx, ly);
}

}  // namespace

void VNX_Circle(int cx, int cy, int r, uint32_t colour) {
  Canvas c = CurrentCanvas();
  CircleOn(c, cx, cy, r, [&](int x, int y) { c.Store(x, y, colour); });
}

void VNX_XorCircle(int cx, int cy, int r) {
  Canvas c = CurrentCanvas();
  CircleOn(c, cx, cy, r, [&](int x, int y) { c.Invert(x, y); });
}

void VNX_FillCircle(int cx, int cy, int r) {
  Canvas c = CurrentCanvas();
  const uint32_t colour = vnx_color;
  DiscOn(c, cx, cy, r, [&](int x, int y) { c.Store(x, y, colour); });
  CircleOn(c, cx, cy, r, [&](int x, int y) { c.Store(x, y, colour); });
}

void VNX_XorFillCircle(int cx, int cy, int r) {
  Canvas c = CurrentCanvas();
  DiscOn(c, cx, cy, r, [&](int x, int y) { c.Invert(x, y); });
}

// ---- flood fill ----

void VNX_Paint(int x, int y) {
  Canvas c = CurrentCanvas();
  if (!c.Inside(x, y)) return;
  const uint32_t target = c.Load(x, y);
  const uint32_t fill = c.Stored(vnx_color);
  if (target == fill) return;

  // Bounds are checked explicitly rather than through an "outside" value: a
  // 32-bit pixel may itself read 0xFFFFFFFF (white with the top byte set).
  auto matches = [&](int px, int py) { return c.Inside(px, py) && c.Load(px, py) == target; };

  enum { kSeedCapacity = 4000 };
  int seed_x[kSeedCapacity];
  int seed_y[kSeedCapacity];
  int seeds = 0;
  int sx = x, sy = y;
  for (;;) {
    int start = sx;
    while (matches(start - 1, sy)) start--;
    int end = start;
    bool look_above = true, look_below = true;
    for (int px = start; matches(px, sy); px++) {
      end = px;
      const int rows[2] = {sy - 1, sy + 1};
      bool* looks[2] = {&look_above, &look_below};
      for (int k = 0; k < 2; k++) {
        if (*looks[k]) {
          // With a full stack the seed is dropped and the flag stays set.
          if (matches(px, rows[k]) && seeds < kSeedCapacity) {
            seed_x[seeds] = px;
            seed_y[seeds] = rows[k];
            seeds++;
            *looks[k] = false;
          }
        } else if (!matches(px, rows[k])) {
          *looks[k] = true;
        }
      }
    }
    LineOn(c, start, sy, end, sy, vnx_color);

    bool found = false;
    while (seeds > 0) {
      seeds--;
      if (matches(seed_x[seeds], seed_y[seeds])) {
        sx = seed_x[seeds];
        sy = seed_y[seeds];
        found = true;
        break;
      }
    }
    if (!found) return;
  }
}

// ---- bitmap-font text ----

void VNX_PutChar(int code) {
  const unsigned c = unsigned(code) & 0xFFu;
  if (c == 0x0A) {
    vnx_tx = vnx_tx0;
    vnx_ty = int(unsigned(vnx_ty) + FONT_LINE_PITCH);
    return;
  }
  const uint8_t* glyph = BitmapFontGlyph(int(c));
  if (!glyph) return;  // other control codes (CR, tab) and codes above 0x7F

  Canvas cv = CurrentCanvas();
  const uint32_t colour = vnx_tc;
  const int64_t left = vnx_tx, top = int64_t(vnx_ty) - FONT_CELL_HEIGHT;
  for (int row = 0; row < FONT_CELL_HEIGHT; row++) {
    unsigned bits = glyph[row];
    for (int col = 0; bits; col++, bits = (bits << 1) & 0xFFu) {
      if (!(bits & 0x80u)) continue;
      const int64_t px = left + col, py = top + row;
      RecordLastPoint(px, py);
      if (cv.Inside64(px, py)) cv.Store(int(px), int(py), colour);
    }
  }
  vnx_tx = int(unsigned(vnx_tx) + FONT_CELL_WIDTH);
  if (vnx_tx > cv.width - FONT_CELL_WIDTH) {
    vnx_tx = vnx_tx0;
    vnx_ty = int(unsigned(vnx_ty) + FONT_LINE_PITCH);
  }
}

void VNX_PutString(const char* s) {
  if (!s) return;
  for (; *s; s++) VNX_PutChar(static_cast<unsigned char>(*s));
}

void VNX_ImagePrintf(const char* format, ...) {
  if (!format) return;
  char text[4096];
  text[0] = 0;
  va_list args;
  va_start(args, format);
  // Longer output is cut at 4095 characters rather than treated as an error;
  // whatever the runtime did on overflow, the buffer ends in a zero.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[sizeof text - 1] = 0;
  VNX_PutString(text);
}

// ---- colour dialog ----

void SetDrawingColoursFromDialog(COLORREF chosen) {
  const uint32_t rgb = ColorrefToRgbWord(chosen);
  vnx_color = rgb;
  vnx_tttc = rgb;
  vnx_tc = rgb;
}

void ChooseDrawingColour(HWND owner) {
  CHOOSECOLORW cc;
  memset(&cc, 0, sizeof cc);
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = RgbWordToColorref(vnx_color);
  cc.lpCustColors = vnx_custom_colours;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (ChooseColorW(&cc)) SetDrawingColoursFromDialog(cc.rgbResult);
}
