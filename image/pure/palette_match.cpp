/*
 * Builds colour tables and maps pixels to their indexes. CollectPalette finds distinct colours
 * with an open-addressed 4096-slot hash set. MapToIndexes uses the same hash for a direct-mapped
 * cache in front of NearestIndex. Every colour is masked to 24 bits before hashing, so kEmpty
 * never matches a real key.
 */
#include "image/pure/palette_match.h"

namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no 0x00RRGGBB colour has this value

// Multiplicative hash: the product keeps 32 bits, and its top 12 bits give a slot from 0 to 4095.
uint32_t Hash(uint32_t c) { return (c * 2654435761u) >> 20; }  // 12 bits

}  // namespace

int CollectPalette(const uint32_t* pixels, size_t count, uint32_t* palette) {
  uint32_t slots[4096];
  for (uint32_t& s : slots) s = kEmpty;
  int used = 0;
  for (size_t i = 0; i < count; i++) {
    uint32_t c = pixels[i] & 0x00FFFFFFu;
    uint32_t h = Hash(c);
    while (slots[h] != kEmpty && slots[h] != c) h = (h + 1) & 4095u;
    if (slots[h] == c) continue;
    // The 257th distinct colour gives up with 0. An empty picture also returns 0.
    if (used == 256) return 0;
    slots[h] = c;
    palette[used++] = c;
  }
  return used;
}

int UniformPalette(uint32_t* palette) {
  int n = 0;
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 7; g++)
      for (int b = 0; b < 6; b++)
        palette[n++] = uint32_t(r * 255 / 5) << 16 | uint32_t(g * 255 / 6) << 8 | uint32_t(b * 255 / 5);
  return n;
}

int NearestIndex(const uint32_t* palette, int count, uint32_t colour) {
  int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
  int best = 0;
  int best_distance = 0x7FFFFFFF;
  for (int i = 0; i < count; i++) {
    int dr = int((palette[i] >> 16) & 0xFF) - r;
    int dg = int((palette[i] >> 8) & 0xFF) - g;
    int db = int(palette[i] & 0xFF) - b;
    int d = dr * dr + dg * dg + db * db;
    // A strict comparison keeps the first of equal distances. A count of 0 returns index 0.
    if (d < best_distance) {
      best_distance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

void MapToIndexes(const uint32_t* palette, int count, const uint32_t* pixels, size_t n, uint8_t* out) {
  // Pictures repeat their colours: a small direct-mapped cache of answers.
  uint32_t keys[4096];
  uint8_t answers[4096];
  for (uint32_t& k : keys) k = kEmpty;
  for (size_t i = 0; i < n; i++) {
    uint32_t c = pixels[i] & 0x00FFFFFFu;
    uint32_t h = Hash(c);
    // A colour that hashes to an occupied slot overwrites it. Keys start as kEmpty, so an answer
    // is never read before it is written.
    if (keys[h] != c) {
      keys[h] = c;
      answers[h] = uint8_t(NearestIndex(palette, count, c));
    }
    out[i] = answers[h];
  }
}
