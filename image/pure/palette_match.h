// Colour tables for indexed pictures: the exact table of a picture with at
// most 256 colours, a fixed table for the rest, and the nearest entry of a
// table for each colour. Colours are 0x00RRGGBB words. Pure integer code.
#pragma once

#include <cstddef>
#include <cstdint>

// The distinct colours of a picture in order of first appearance, into
// `palette` (256 entries). Returns their number, or 0 when there are more.
int CollectPalette(const uint32_t* pixels, size_t count, uint32_t* palette);

// A fixed table of 6 red, 7 green and 6 blue levels (252 entries, black
// and white included). Returns 252.
int UniformPalette(uint32_t* palette);

// The entry closest to `colour` (squared distance over red, green and
// blue); the lowest index wins a tie, so an exact match is always found.
int NearestIndex(const uint32_t* palette, int count, uint32_t colour);

// NearestIndex for every pixel, remembering recent answers.
void MapToIndexes(const uint32_t* palette, int count, const uint32_t* pixels, size_t n, uint8_t* out);
