/*
 * Checks a packed DIB in a byte buffer (header, optional colour masks, colour table, pixel rows)
 * and records its layout, so that every later read stays inside the buffer. It then decodes the
 * pixels into 0x00RRGGBB words. ParseDib has to succeed before its DibLayout is given to
 * ReadDibColours or DecodeDib. DecodeDib writes width times height words, with the top row first
 * whatever the stored row order.
 */
#include "image/pure/dib_reader.h"

namespace {

// Header fields are little-endian and may be unaligned, so they are read byte by byte.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A mask's lowest set bit and its value range, so a field scales to 0..255.
struct Channel {
  uint32_t mask;
  int shift;
  uint32_t max;
};

// For example, mask 0x03E0 gives shift 5 and max 31. A zero mask keeps max 0, which makes Scale
// return 0 for that channel.
Channel MakeChannel(uint32_t mask) {
  Channel c{mask, 0, 0};
  if (mask == 0) return c;
  while (!((mask >> c.shift) & 1u)) c.shift++;
  c.max = mask >> c.shift;
  return c;
}

uint32_t Scale(uint32_t value, const Channel& c) {
  if (c.max == 0) return 0;
  // The result is rounded to the nearest value. With max 31, field 31 gives 255, and field 16
  // gives (16*255+15)/31, which is 132. The 64-bit product cannot overflow, even for a 32-bit-wide
  // mask.
  return uint32_t((uint64_t((value & c.mask) >> c.shift) * 255u + c.max / 2) / c.max);
}

}  // namespace

int ParseDib(const uint8_t* data, size_t size, DibLayout* out) {
  if (!data || size < 4) return DIB_TOO_SHORT;
  DibLayout l{};
  l.header_size = U32(data);
  // The core header (12 bytes) and unknown sizes are refused; 40 is the plain
  // header, 52 and 56 add masks, 108 and 124 are the V4 and V5 headers.
  switch (l.header_size) {
    case 40: case 52: case 56: case 108: case 124: break;
    default: return DIB_BAD_HEADER_SIZE;
  }
  // Every accepted header size is at least 40, so this check also covers the fields read below, up
  // to offset 36.
  if (size < l.header_size) return DIB_TOO_SHORT;
  int32_t width = int32_t(U32(data + 4));
  int32_t height = int32_t(U32(data + 8));
  uint16_t planes = U16(data + 12);
  l.bit_count = U16(data + 14);
  l.compression = U32(data + 16);
  uint32_t colours_used = U32(data + 32);

  if (planes != 1) return DIB_BAD_PLANES;
  switch (l.bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return DIB_BAD_BIT_COUNT;
  }
  if (l.compression == 3) {
    if (l.bit_count != 16 && l.bit_count != 32) return DIB_BAD_COMPRESSION;
  } else if (l.compression != 0) {
    return DIB_BAD_COMPRESSION;
  }
  // height is compared as 64 bits: -INT32_MIN does not exist in 32.
  int64_t h64 = height;
  // The zero check plus the 64-bit comparisons keep both sides within kDibMaxSide before the
  // height is negated.
  if (width < 1 || width > kDibMaxSide || h64 == 0 || h64 > kDibMaxSide || h64 < -kDibMaxSide)
    return DIB_BAD_DIMENSIONS;
  l.width = width;
  l.top_down = height < 0;
  l.height = int32_t(h64 < 0 ? -h64 : h64);
  if (int64_t(l.width) * l.height > kDibMaxPixels) return DIB_BAD_DIMENSIONS;

  if (l.bit_count <= 8) {
    // A full table has 2, 16 or 256 entries for 1, 4 or 8 bits. A count of 0 below means a full
    // table.
    uint32_t most = 1u << l.bit_count;
    if (colours_used > most) return DIB_BAD_COLOUR_COUNT;
    l.colour_count = colours_used ? colours_used : most;
  } else {
    // Wider pixels may carry a palette hint for display; it is skipped, never used.
    if (colours_used > 256) return DIB_BAD_COLOUR_COUNT;
    l.colour_count = colours_used;
  }

  uint64_t offset = l.header_size;
  if (l.compression == 3) {
    // The plain header keeps its three masks behind it; the larger ones inside.
    if (l.header_size == 40) {
      // A 40-byte header needs 12 more bytes for the three masks. Headers of 52 bytes and larger
      // already hold them within the range checked above.
      if (uint64_t(size) < offset + 12) return DIB_TRUNCATED;
      l.masks[0] = U32(data + 40);
      l.masks[1] = U32(data + 44);
      l.masks[2] = U32(data + 48);
      offset += 12;
    } else {
      l.masks[0] = U32(data + 40);
      l.masks[1] = U32(data + 44);
      l.masks[2] = U32(data + 48);
    }
  } else if (l.bit_count == 16) {
    // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels ignore their top byte.
    l.masks[0] = 0x7C00;
    l.masks[1] = 0x03E0;
    l.masks[2] = 0x001F;
  } else if (l.bit_count == 32) {
    l.masks[0] = 0x00FF0000;
    l.masks[1] = 0x0000FF00;
    l.masks[2] = 0x000000FF;
  }
  l.colour_offset = size_t(offset);
  offset += uint64_t(l.colour_count) * 4;
  // Rows are padded to 4 bytes. For example, 3 pixels at 24 bits gives (72+31)/32*4, which is 12
  // bytes.
  uint64_t stride = (uint64_t(l.width) * uint64_t(l.bit_count) + 31) / 32 * 4;
  uint64_t needed = offset + stride * uint64_t(l.height);
  if (needed > uint64_t(size)) return DIB_TRUNCATED;
  l.bits_offset = size_t(offset);
  l.stride = size_t(stride);
  *out = l;
  return DIB_OK;
}

int ReadDibColours(const uint8_t* data, const DibLayout& l, uint32_t* colours) {
  int count = int(l.colour_count > 256 ? 256 : l.colour_count);
  // The reserved top byte of each entry is cleared, so each colour is 0x00RRGGBB.
  for (int i = 0; i < count; i++) colours[i] = U32(data + l.colour_offset + size_t(i) * 4) & 0x00FFFFFFu;
  return count;
}

void DecodeDib(const uint8_t* data, const DibLayout& l, uint32_t* pixels) {
  uint32_t table[256] = {};
  if (l.bit_count <= 8) ReadDibColours(data, l, table);
  Channel red = MakeChannel(l.masks[0]);
  Channel green = MakeChannel(l.masks[1]);
  Channel blue = MakeChannel(l.masks[2]);
  const uint32_t entries = l.colour_count;
  for (int32_t y = 0; y < l.height; y++) {
    // Stored rows run bottom-up unless the header's height was negative.
    int32_t stored = l.top_down ? y : l.height - 1 - y;
    const uint8_t* row = data + l.bits_offset + size_t(stored) * l.stride;
    uint32_t* out = pixels + size_t(y) * size_t(l.width);
    for (int32_t x = 0; x < l.width; x++) {
      uint32_t index = 0, value = 0;
      switch (l.bit_count) {
        // The leftmost pixel sits in the most significant bit; at 4 bits, it sits in the high
        // nibble.
        case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1u; break;
        case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u; break;
        case 8: index = row[x]; break;
        case 16: value = U16(row + size_t(x) * 2); break;
        case 24: {
          const uint8_t* p = row + size_t(x) * 3;
          // Stored bytes are blue, green, red, and they are repacked as 0x00RRGGBB.
          out[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
          continue;
        }
        case 32: value = U32(row + size_t(x) * 4); break;
      }
      if (l.bit_count <= 8) {
        // An index at or past the colour count decodes as black.
        out[x] = index < entries ? table[index] : 0;
      } else {
        out[x] = (Scale(value, red) << 16) | (Scale(value, green) << 8) | Scale(value, blue);
      }
    }
  }
}
