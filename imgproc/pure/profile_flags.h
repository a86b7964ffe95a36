// Profile flag bits of the colour readings: which channel a plot shows (the
// first bit set in the order R, G, B, H, S, V, Y, CR, CB, BYTE) and how it
// draws it (DOTS, LINES). PROFILE_BYTE reads the samples as bytes.
#pragma once

enum {
  PROFILE_R = 0x0001,
  PROFILE_G = 0x0002,
  PROFILE_B = 0x0004,
  PROFILE_H = 0x0008,
  PROFILE_S = 0x0010,
  PROFILE_V = 0x0020,
  PROFILE_DOTS = 0x0040,
  PROFILE_LINES = 0x0080,
  PROFILE_Y = 0x0100,
  PROFILE_CR = 0x0200,
  PROFILE_CB = 0x0400,
  PROFILE_BYTE = 0x1000,
};
