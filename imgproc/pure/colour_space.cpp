#include "imgproc/pure/colour_space.h"

#include <cstdio>

namespace {

// Integer division truncates toward zero, which is the rounding these
// formulas are defined with (a negative sum rounds up).
inline int Div65536(int64_t sum) { return int(sum / 65536); }

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

uint32_t PackRgbClamped(int r, int g, int b) {
  return (uint32_t(Clamp255(r)) << 16) | (uint32_t(Clamp255(g)) << 8) | uint32_t(Clamp255(b));
}

int ColourY(uint32_t c) {
  return Div65536(19595LL * ColourRed(c) + 38470LL * ColourGreen(c) + 7471LL * ColourBlue(c) + 32768);
}

int ColourCr(uint32_t c) {
  return Div65536((ColourRed(c) + 1) * 32768LL - 27460LL * ColourGreen(c) - 5308LL * ColourBlue(c));
}

int ColourCb(uint32_t c) {
  return Div65536((ColourBlue(c) + 1) * 32768LL - 11076LL * ColourRed(c) - 21692LL * ColourGreen(c));
}

int ColourU(uint32_t c) {
  return Div65536(28574LL * ColourBlue(c) - 9634LL * ColourRed(c) - 18940LL * ColourGreen(c) + 32768);
}

int ColourV(uint32_t c) {
  return Div65536(40305LL * ColourRed(c) - 33751LL * ColourGreen(c) - 6554LL * ColourBlue(c) + 32768);
}

int ColourI(uint32_t c) {
  return Div65536(39053LL * ColourRed(c) - 18022LL * ColourGreen(c) - 21037LL * ColourBlue(c) + 32768);
}

int ColourQ(uint32_t c) {
  return Div65536(13533LL * ColourRed(c) - 32565LL * ColourGreen(c) + 19032LL * ColourBlue(c) + 32768);
}

void RgbToHsv(uint32_t colour, int* h, int* s, int* v) {
  const int r = ColourRed(colour), g = ColourGreen(colour), b = ColourBlue(colour);
  int mx = r, mn = r;
  if (g > mx) mx = g;
  if (b > mx) mx = b;
  if (g < mn) mn = g;
  if (b < mn) mn = b;
  const int chroma = mx - mn;
  int hue = 0;
  // Cases by which channel holds the maximum and which the minimum; on ties
  // the first matching case wins, so red with G == B is case 1 (hue 0).
  if (chroma != 0) {
    if (r == mx && b == mn) {
      hue = 60 * (g - b) / chroma;
    } else if (g == mx && b == mn) {
      hue = 60 + 60 * (g - r) / chroma;
    } else if (g == mx && r == mn) {
      hue = 120 + 60 * (b - r) / chroma;
    } else if (b == mx && r == mn) {
      hue = 180 + 60 * (b - g) / chroma;
    } else if (b == mx && g == mn) {
      hue = 240 + 60 * (r - g) / chroma;
    } else {  // r == mx && g == mn
      hue = 300 + 60 * (r - b) / chroma;
    }
  }
  if (h) *h = hue;
  if (s) *s = chroma;
  if (v) *v = mx;
}

uint32_t HsvToRgb(int v, int s, int h) {
  const int mn = v - s > 0 ? v - s : 0;
  const int64_t delta = int64_t(v) - mn;
  // Products in 64 bits: H and V come from callers unchecked.
  auto ramp = [&](int64_t num) { return int(mn + delta * num / 60); };
  if (h < 60) return PackRgbClamped(v, ramp(h), mn);
  if (h < 120) return PackRgbClamped(ramp(120 - int64_t(h)), v, mn);
  if (h < 180) return PackRgbClamped(mn, v, ramp(int64_t(h) - 120));
  if (h < 240) return PackRgbClamped(mn, ramp(240 - int64_t(h)), v);
  if (h < 300) return PackRgbClamped(ramp(int64_t(h) - 240), mn, v);
  return PackRgbClamped(v, mn, ramp(360 - int64_t(h)));
}

int ProfileChannelValue(uint32_t sample, int flags, int* full_scale) {
  int scale = 255;
  int value = -1;
  if (flags & PROFILE_R) {
    value = ColourRed(sample);
  } else if (flags & PROFILE_G) {
    value = ColourGreen(sample);
  } else if (flags & PROFILE_B) {
    value = ColourBlue(sample);
  } else if (flags & PROFILE_H) {
    RgbToHsv(sample, &value, nullptr, nullptr);
    scale = 359;
  } else if (flags & PROFILE_S) {
    RgbToHsv(sample, nullptr, &value, nullptr);
  } else if (flags & PROFILE_V) {
    RgbToHsv(sample, nullptr, nullptr, &value);
  } else if (flags & PROFILE_Y) {
    value = ColourY(sample);
  } else if (flags & PROFILE_CR) {
    value = ColourCr(sample) + 128;
  } else if (flags & PROFILE_CB) {
    value = ColourCb(sample) + 128;
  } else if (flags & PROFILE_BYTE) {
    value = int(sample & 0xFF);
  }
  if (full_scale) *full_scale = scale;
  return value;
}

int FormatPixelReading(char* out, size_t capacity, int x, int y, uint32_t value, int bits) {
  if (!out || capacity == 0) return 0;
  int n;
  if (bits == 8) {
    n = snprintf(out, capacity, "(X,Y)=(%d,%d)\n(Luminance)=(%d)\n\n", x, y, int(value & 0xFF));
  } else {
    int h, s, v;
    RgbToHsv(value, &h, &s, &v);
    const int luma = ColourY(value);
    n = snprintf(out, capacity,
                 "(X,Y)=(%d,%d)\n"
                 "(R,G,B)=(%d,%d,%d)\n"
                 "(H,S,V)=(%d,%d,%d)\n"
                 "(Y,Cr,Cb)=(%d,%d,%d)\n"
                 "(Y,u,v)=(%d,%d,%d)\n"
                 "(Y,I,Q)=(%d,%d,%d)\n\n",
                 x, y, ColourRed(value), ColourGreen(value), ColourBlue(value), h, s, v, luma,
                 ColourCr(value), ColourCb(value), luma, ColourU(value), ColourV(value), luma,
                 ColourI(value), ColourQ(value));
  }
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  return size_t(n) >= capacity ? int(capacity - 1) : n;
}
