// Pixel formulas of the synthetic test patterns. Pure: no platform headers.
// x runs over 0..width-1 and y over 0..height-1; width and height are at
// least 1. Results are 0x00RRGGBB colour words.
#pragma once

#include <cstdint>

// Red grows to the right, green downwards, blue falls along the diagonal.
uint32_t PatternRgbPixel(int x, int y, int width, int height);

// Hue across the image; white at the top through full colour at the middle
// row to black at the bottom. An image less than 2 rows high has no halves:
// its one row is drawn fully saturated (S 255, V 255).
uint32_t PatternHsvPixel(int x, int y, int width, int height);

// Colour planes: luminance grows with the distance from the centre, the two
// chroma axes run right and up.
enum PlanePattern { PLANE_YCRCB = 0, PLANE_YUV = 1, PLANE_YIQ = 2 };
uint32_t PatternPlanePixel(int kind, int x, int y, int width, int height);

// Grey level of column x in the upper half (the lower half shows 255 - g).
int PatternGreyLevel(int x, int width);
