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

static_assert(PROFILE_R == profile_bits::R && PROFILE_G == profile_bits::G && PROFILE_B == profile_bits::B &&
                  PROFILE_H == profile_bits::H && PROFILE_S == profile_bits::S && PROFILE_V == profile_bits::V &&
                  PROFILE_DOTS == profile_bits::DOTS && PROFILE_LINES == profile_bits::LINES &&
                  PROFILE_Y == profile_bits::Y && PROFILE_CR == profile_bits::CR && PROFILE_CB == profile_bits::CB &&
                  PROFILE_BYTE == profile_bits::BYTE_SAMPLES,
              "profile flags and their pure counterparts must agree");

namespace {

bool ImageInUse(unsigned n) { return n < 256 && vnx_images[n].in_use == 1; }

// Bitmap-font label; the text state keeps the last label's values afterwards.
void DrawLabel(int x, int baseline, uint32_t colour, const char* text) {
  vnx_tx = x;
  vnx_tx0 = x;
  vnx_ty = baseline;
  vnx_tc = colour;
  VNX_PutString(text);
}

void InvalidateImageWindow(unsigned n) {
  if (ImageInUse(n)) InvalidateRect(vnx_images[n].window, nullptr, FALSE);
}

// Axes and labels of the 256 x 256 Cb/Cr plane.
void DrawCrCbFrame() {
  VNX_Line(0, 128, 256, 128, 0x808080);
  VNX_Line(128, 0, 128, 256, 0x808080);
  DrawLabel(110, 16, 0xFF8888, "Cr");
  DrawLabel(238, 144, 0x8888FF, "Cb");
}

bool IsLineCommand(int command) {
  return command == IDM_IW_LINE_RGB || command == IDM_IW_LINE_HSV || command == IDM_IW_LINE_YCRCB ||
         command == IDM_IW_LINE_CRCB || command == IDM_IW_LINE_LUMI;
}

// The line views read rows as words, "Line(Lumi)" as bytes: a view that does
// not suit the image would read past its buffer.
bool LineViewSuits(int command, unsigned n) {
  if (!ImageInUse(n) || !IsLineCommand(command)) return false;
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
  const int w = vnx_images[source].width;

  char title[64];
  const char* format = command == IDM_IW_LINE_RGB     ? "RGB(Y=%d)"
                       : command == IDM_IW_LINE_HSV   ? "HSV(Y=%d)"
                       : command == IDM_IW_LINE_YCRCB ? "YCrCb(Y=%d)"
                       : command == IDM_IW_LINE_CRCB  ? "CrCb(Y=%d)"
                                                      : "Luminance(Y=%d)";
  snprintf(title, sizeof title, format, y);

  // Words for the colour views, bytes for "Line(Lumi)"; a word buffer serves both.
  std::unique_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[size_t(w)]);
  if (!buffer) return -1;
  ReadImageRow(y, buffer.get(), w);

  int view_width = w + 12;
  if (command == IDM_IW_LINE_YCRCB) view_width = w + 20;
  int view_height = 128;
  if (command == IDM_IW_LINE_CRCB) view_width = view_height = 256;
  const int view = CreateResultImage(title, view_width, view_height, 32);
  if (view < 0) return -1;

  const uint32_t* s = buffer.get();
  switch (command) {
    case IDM_IW_LINE_RGB:
      PlotProfile(s, 12, w, PROFILE_R | PROFILE_LINES, 0xFF0000);
      PlotProfile(s, 12, w, PROFILE_G | PROFILE_LINES, 0x00FF00);
      PlotProfile(s, 12, w, PROFILE_B | PROFILE_LINES, 0x0000FF);
      DrawLabel(2, 40, 0xFF0000, "R");
      DrawLabel(2, 72, 0x00FF00, "G");
      DrawLabel(2, 104, 0x0000FF, "B");
      break;
    case IDM_IW_LINE_HSV:
      PlotProfile(s, 12, w, PROFILE_H | PROFILE_LINES, 0xFFFF00);
      PlotProfile(s, 12, w, PROFILE_S | PROFILE_LINES, 0xFF00FF);
      PlotProfile(s, 12, w, PROFILE_V | PROFILE_LINES, 0x00FFFF);
      DrawLabel(2, 40, 0xFFFF00, "H");
      DrawLabel(2, 72, 0xFF00FF, "S");
      DrawLabel(2, 104, 0x00FFFF, "V");
      break;
    case IDM_IW_LINE_YCRCB:
      PlotProfile(s, 20, w, PROFILE_Y | PROFILE_LINES, 0xFFFFFF);
      PlotProfile(s, 20, w, PROFILE_CR | PROFILE_LINES, 0xFF8888);
      PlotProfile(s, 20, w, PROFILE_CB | PROFILE_LINES, 0x8888FF);
      DrawLabel(4, 40, 0xFFFFFF, "Y");
      DrawLabel(2, 72, 0xFF8888, "Cr");
      DrawLabel(2, 104, 0x8888FF, "Cb");
      break;
    case IDM_IW_LINE_CRCB:
      PlotCrCbLine(s, w);
      break;
    default:  // IDM_IW_LINE_LUMI
      PlotProfile(s, 12, w, PROFILE_BYTE | PROFILE_LINES, 0xFFFFFF);
      DrawLabel(2, 40, 0xFFFFFF, "L");
      break;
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
