// Integer colour-space conversions of 0x00RRGGBB colour words and the
// arithmetic of the analysis plots. Pure: no platform headers.
//
// Linear conversions multiply by constants scaled by 65536 and divide the sum
// by 65536 truncating toward zero, so a small negative sum reads as 0.
#pragma once

#include "imgproc/pure/profile_flags.h"

#include <cstddef>
#include <cstdint>

inline int ColourRed(uint32_t c) { return int((c >> 16) & 0xFF); }
inline int ColourGreen(uint32_t c) { return int((c >> 8) & 0xFF); }
inline int ColourBlue(uint32_t c) { return int(c & 0xFF); }

// Each channel limited to 0..255, packed as 0x00RRGGBB.
uint32_t PackRgbClamped(int r, int g, int b);

int ColourY(uint32_t colour);    // 0..255
int ColourCr(uint32_t colour);   // -127..128, red gives 128
int ColourCb(uint32_t colour);   // -127..128, blue gives 128
int ColourU(uint32_t colour);
int ColourV(uint32_t colour);
int ColourI(uint32_t colour);
int ColourQ(uint32_t colour);

// Hexcone HSV without normalisation: V = max, S = max - min (0..255),
// H in whole degrees 0..359 (0 for greys).
void RgbToHsv(uint32_t colour, int* h, int* s, int* v);
// The inverse; a channel that would leave 0..255 (H or V out of their
// ranges) is clamped rather than spilling into its neighbour.
uint32_t HsvToRgb(int v, int s, int h);

// The plotted value of one sample (a colour word, or a byte widened when
// `flags` has PROFILE_BYTE) for the first channel bit set in the order R, G,
// B, H, S, V, Y, CR, CB, BYTE; *full_scale gets 255 (359 for H). -1 when no
// channel bit is set.
int ProfileChannelValue(uint32_t sample, int flags, int* full_scale);
// Graph row of a value: full scale on row 0, 0 on row 127.
inline int ProfileRow(int value, int full_scale) { return 127 - value * 127 / full_scale; }

// Point of a colour in the Cb/Cr plane view: Cb to the right, Cr upwards.
inline int CrCbPlaneX(uint32_t colour) { return ColourCb(colour) + 128; }
inline int CrCbPlaneY(uint32_t colour) { return 128 - ColourCr(colour); }

// The text "Pixel" prints for one reading: 32-bit images give every colour
// space, 8-bit images the index. Returns the length written (truncated to fit).
int FormatPixelReading(char* out, size_t capacity, int x, int y, uint32_t value, int bits);
