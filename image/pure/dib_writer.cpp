/*
 * Builds a packed DIB of an 8-bit or 32-bit image in a caller's buffer. PackedDibSize both checks
 * the arguments and gives the exact byte count. WritePackedDib refuses any buffer smaller than
 * that count, then writes the header, the 1024-byte colour table (8 bits only) and the rows.
 * RowBytes must agree with the stride worked out in PackedDibSize, or rows would overrun the
 * checked size.
 */
#include "image/pure/dib_writer.h"

#include <cstring>

namespace {

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

size_t RowBytes(int width, int image_bits) {
  return image_bits == 8 ? (size_t(width) + 3) & ~size_t(3) : (size_t(width) * 3 + 3) & ~size_t(3);
}

}  // namespace

// Example: 32 bits, width 5 gives stride (15 + 3) & ~3 = 16; height 2 gives 40 + 32 = 72 bytes. At
// 8 bits, width 5 gives stride 8 plus 1024 table bytes.
uint32_t PackedDibSize(int width, int height, int image_bits) {
  if (width < 1 || height < 1 || (image_bits != 8 && image_bits != 32)) return 0;
  uint64_t stride = image_bits == 8 ? (uint64_t(width) + 3) & ~uint64_t(3)
                                    : (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  uint64_t total = 40 + (image_bits == 8 ? 256 * 4 : 0) + stride * uint64_t(height);
  // The sum is kept in 64 bits so this limit test itself cannot wrap.
  if (total > 0xFFFFFFFFu) return 0;
  return uint32_t(total);
}

int WritePackedDib(const uint8_t* pixels, int width, int height, size_t stride, int image_bits,
                   const uint8_t* colour_table, uint8_t* out, size_t out_size) {
  uint32_t size = PackedDibSize(width, height, image_bits);
  // A size of 0 also covers bad dimensions and bit counts.
  if (size == 0 || !pixels || !out || out_size < size) return 1;
  if (image_bits == 8 && !colour_table) return 1;
  // Header fields not written here, such as compression and colour count, stay zero, as does every
  // row's padding.
  memset(out, 0, size);
  Put32(out, 40);
  Put32(out + 4, uint32_t(width));
  Put32(out + 8, uint32_t(height));
  out[12] = 1;                                  // planes
  // 32-bit sources lose their top byte and are stored as 24 bits.
  out[14] = uint8_t(image_bits == 8 ? 8 : 24);  // bit count
  uint8_t* bits = out + 40;
  if (image_bits == 8) {
    memcpy(bits, colour_table, 1024);
    bits += 1024;
  }
  const size_t row_bytes = RowBytes(width, image_bits);
  for (int y = 0; y < height; y++) {
    // bottom-up: the image's last row is stored first
    const uint8_t* src = pixels + size_t(height - 1 - y) * stride;
    uint8_t* dst = bits + size_t(y) * row_bytes;
    if (image_bits == 8) {
      memcpy(dst, src, size_t(width));
    } else {
      for (int x = 0; x < width; x++) {
        // little-endian 0x00RRGGBB is already blue, green, red in memory
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
      }
    }
  }
  return 0;
}
