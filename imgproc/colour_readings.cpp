// Colour readings of images: HSV conversions, reading rows, the profile and
// Cb/Cr plane plots, and the "Pixel", line-view and "Area(CrCb)" commands.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/colour_readings.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/colour_space.h"
#include "text/text_window.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// Bitmap-font label; the text state keeps the last label's values afterwards.
void DrawLabel(int x, int baseline, uint32_t colour, const char* text) {
  vnx_tx = x;
  vnx_tx0 = x;
  vnx_ty = baseline;
  vnx_tc = colour;
  VNX_PutString(text);
}

// Axes and labels of the 256 x 256 Cb/Cr plane.
void DrawCrCbFrame() {
  VNX_Line(0, 128, 256, 128, 0x808080);
  VNX_Line(128, 0, 128, 256, 0x808080);
  DrawLabel(110, 16, 0xFF8888, "Cr");
  DrawLabel(238, 144, 0x8888FF, "Cb");
}

// One curve of a line view: its channel and colour, and its label at the
// left edge (baselines 40, 72 and 104 for the first, second and third curve).
struct Curve {
  int channel;
  uint32_t colour;
  int label_x;
  const char* label;
};

// A line view: the row's profiles from column `plot_x` on, in a view that
// much wider than the row and 128 high. The CrCb view has no curves: it
// plots the Cb/Cr plane instead.
struct LineViewKind {
  int command;
  const char* title;  // formatted with the row
  int plot_x;
  Curve curves[3];    // channel 0: no curve
};

const LineViewKind kLineViews[] = {
    {IDM_IW_LINE_RGB, "RGB(Y=%d)", 12,
     {{PROFILE_R, 0xFF0000, 2, "R"}, {PROFILE_G, 0x00FF00, 2, "G"}, {PROFILE_B, 0x0000FF, 2, "B"}}},
    {IDM_IW_LINE_HSV, "HSV(Y=%d)", 12,
     {{PROFILE_H, 0xFFFF00, 2, "H"}, {PROFILE_S, 0xFF00FF, 2, "S"}, {PROFILE_V, 0x00FFFF, 2, "V"}}},
    {IDM_IW_LINE_YCRCB, "YCrCb(Y=%d)", 20,
     {{PROFILE_Y, 0xFFFFFF, 4, "Y"}, {PROFILE_CR, 0xFF8888, 2, "Cr"}, {PROFILE_CB, 0x8888FF, 2, "Cb"}}},
    {IDM_IW_LINE_CRCB, "CrCb(Y=%d)", 0, {}},
    {IDM_IW_LINE_LUMI, "Luminance(Y=%d)", 12, {{PROFILE_BYTE, 0xFFFFFF, 2, "L"}}},
};

const LineViewKind* FindLineView(int command) {
  for (const LineViewKind& kind : kLineViews)
    if (kind.command == command) return &kind;
  return nullptr;
}

// The line views read rows as words, "Line(Lumi)" as bytes: a view that does
// not suit the image would read past its buffer.
bool LineViewSuits(int command, unsigned n) {
  if (!ImageInUse(n) || !FindLineView(command)) return false;
  return (command == IDM_IW_LINE_LUMI) == (vnx_images[n].bits == 8);
}

}  // namespace

// ---- HSV ----

void VNX_RgbToHsv(uint32_t colour, int* h, int* s, int* v) { RgbToHsv(colour, h, s, v); }

int VNX_GetHue(uint32_t colour) {
  int h;
  RgbToHsv(colour, &h, nullptr, nullptr);
  return h;
}

int VNX_GetSaturation(uint32_t colour) {
  int s;
  RgbToHsv(colour, nullptr, &s, nullptr);
  return s;
}

int VNX_GetHsvValue(uint32_t colour) {
  int v;
  RgbToHsv(colour, nullptr, nullptr, &v);
  return v;
}

uint32_t VNX_HsvToRgb(int v, int s, int h) { return HsvToRgb(v, s, h); }

// ---- rows and plots ----

void ReadImageRow(int y, void* buffer, int count) {
  const unsigned n = vnx_current_image;
  if (!ImageInUse(n) || !buffer || count <= 0) return;
  const ImageRecord& r = vnx_images[n];
  GdiFlush();  // GDI may still hold drawing for the DIB section
  const bool row_inside = unsigned(y) < unsigned(r.height);
  if (r.bits == 8) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint8_t* row = row_inside ? vnx_pixels8[n] + size_t(y) * size_t(ImageStride8(r.width)) : nullptr;
    for (int x = 0; x < count; x++) out[x] = (row && unsigned(x) < unsigned(r.width)) ? row[x] : 0;
  } else {
    uint32_t* out = static_cast<uint32_t*>(buffer);
    const uint32_t* row = row_inside ? vnx_pixels32[n] + size_t(y) * size_t(r.width) : nullptr;
    for (int x = 0; x < count; x++) out[x] = (row && unsigned(x) < unsigned(r.width)) ? row[x] : 0;
  }
}

void PlotProfile(const void* samples, int x0, int count, int flags, uint32_t colour) {
  if (!samples || count <= 0) return;
  const bool dots = (flags & PROFILE_DOTS) != 0;
  const bool lines = (flags & PROFILE_LINES) != 0;
  if (!dots && !lines) return;
  const bool bytes = (flags & PROFILE_BYTE) != 0;
  const uint8_t* as_bytes = static_cast<const uint8_t*>(samples);
  const uint32_t* as_words = static_cast<const uint32_t*>(samples);
  for (int i = 0; i < count; i++) {
    int full_scale = 255;
    const int value = ProfileChannelValue(bytes ? as_bytes[i] : as_words[i], flags, &full_scale);
    if (value < 0) return;  // no channel chosen: nothing to plot
    const int x = x0 + i, y = ProfileRow(value, full_scale);
    if (dots || i == 0) {
      VNX_PutPixel(x, y, colour);
    } else {
      VNX_Line(vnx_lastx, vnx_lasty, x, y, colour);
    }
  }
}

void PlotCrCbLine(const uint32_t* samples, int count) {
  DrawCrCbFrame();
  if (!samples) return;
  // Alternating white and magenta shows the direction of the path.
  uint32_t colour = 0xFFFFFF;
  for (int i = 0; i < count; i++) {
    const int x = CrCbPlaneX(samples[i]), y = CrCbPlaneY(samples[i]);
    if (i == 0) {
      VNX_PutPixel(x, y, colour);
    } else {
      VNX_Line(vnx_lastx, vnx_lasty, x, y, colour);
    }
    colour ^= 0x00FF00;
  }
}

void PlotCrCbArea(int rows, const uint32_t* samples, int columns) {
  DrawCrCbFrame();
  if (!samples || rows <= 0 || columns <= 0) return;
  for (int row = 0; row < rows; row++) {
    const uint32_t* s = samples + size_t(row) * size_t(columns);
    for (int i = 0; i < columns; i++) {
      const int x = CrCbPlaneX(s[i]), y = CrCbPlaneY(s[i]);
      if (i == 0) {
        VNX_PutPixel(x, y, 0xFFFFFF);
      } else {
        VNX_Line(vnx_lastx, vnx_lasty, x, y, 0xFFFFFF);
      }
    }
  }
}

// ---- result images and the commands after their pick ----

int CreateResultImage(const char* title, int width, int height, int bits) {
  for (unsigned n = 0; n < 256; n++) {
    if (CreateImage(n, title, 0, 0, width, height, bits, 100) == 0) return int(n);
  }
  return -1;
}

void PrintPixelReading(int x, int y) {
  const unsigned n = vnx_current_image;
  if (!ImageInUse(n)) return;
  const uint32_t value = VNX_GetPixel(x, y);
  char text[512];
  FormatPixelReading(text, sizeof text, x, y, value, int(vnx_images[n].bits));
  EnsureTextWindow();
  VNX_Printf("%s", text);
}

int DrawLineView(int command, int y) {
  const unsigned source = vnx_current_image;
  if (!LineViewSuits(command, source)) return -1;
  const LineViewKind& kind = *FindLineView(command);
  const int w = vnx_images[source].width;

  char title[64];
  snprintf(title, sizeof title, kind.title, y);

  // Words for the colour views, bytes for "Line(Lumi)"; a word buffer serves both.
  std::unique_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[size_t(w)]);
  if (!buffer) return -1;
  ReadImageRow(y, buffer.get(), w);

  const bool plane = command == IDM_IW_LINE_CRCB;
  const int view = CreateResultImage(title, plane ? 256 : w + kind.plot_x, plane ? 256 : 128, 32);
  if (view < 0) return -1;

  if (plane) PlotCrCbLine(buffer.get(), w);
  // Every curve first, then the labels over them.
  for (const Curve& c : kind.curves)
    if (c.channel) PlotProfile(buffer.get(), kind.plot_x, w, c.channel | PROFILE_LINES, c.colour);
  for (int i = 0; i < 3; i++) {
    const Curve& c = kind.curves[i];
    if (c.channel) DrawLabel(c.label_x, 40 + 32 * i, c.colour, c.label);
  }
  InvalidateImageWindow(unsigned(view));
  return view;
}

int DrawAreaCrCbView(int x0, int y0, int x1, int y1) {
  const unsigned source = vnx_current_image;
  // The plane reads colour words; an 8-bit image has none.
  if (!ImageInUse(source) || vnx_images[source].bits != 32) return -1;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const int64_t columns = int64_t(x1) - x0 + 1, rows = int64_t(y1) - y0 + 1;
  // Corners come from clicks on the image; anything larger than an image can
  // be is not a real rectangle.
  if (columns > 0x7FFFFFFF / 4 || rows > 0x7FFFFFFF / 4 || columns * rows > 0x7FFFFFFF / 4) return -1;

  char title[96];
  snprintf(title, sizeof title, "CrCb(%d,%d)-(%d,%d)", x0, y0, x1, y1);
  std::unique_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[size_t(columns * rows)]);
  if (!buffer) return -1;
  CopyImageRegion(buffer.get(), x0, y0, int(columns), int(rows));

  const int view = CreateResultImage(title, 256, 256, 32);
  if (view < 0) return -1;
  PlotCrCbArea(int(rows), buffer.get(), int(columns));
  VNX_ShowImage(vnx_current_image);
  return view;
}

void CommandPixelReading(unsigned n) {
  int x = 0, y = 0;
  if (VNX_PickPoint(n, &x, &y) != 0) return;
  PrintPixelReading(x, y);
}

void CommandLineView(unsigned n, int command) {
  if (!LineViewSuits(command, n)) return;
  int x = 0, y = 0;
  if (VNX_PickRow(n, &x, &y) != 0) return;
  DrawLineView(command, y);
}

void CommandAreaCrCb(unsigned n) {
  if (!ImageInUse(n) || vnx_images[n].bits != 32) return;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (VNX_PickRect(n, &x0, &y0, &x1, &y1) != 0) return;
  DrawAreaCrCbView(x0, y0, x1, y1);
}
