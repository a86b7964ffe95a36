// Packed device-independent bitmaps as the image copy puts them on the
// clipboard: a 40-byte header (height positive, rows bottom-up), for 8 bits
// the 256 colour entries, then the rows padded to 4 bytes. A 32-bit image is
// written as 24 bits. No platform types.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the packed DIB of an image; 0 when the size is not positive or
// does not fit in 32 bits.
uint32_t PackedDibSize(int width, int height, int image_bits);

// Writes the packed DIB of an image whose rows run top-down at `stride`
// bytes (32 bits: 0x00RRGGBB words; 8 bits: indexes). `colour_table` is the
// 8-bit image's 256 entries of blue, green, red, reserved (1024 bytes); it is
// not used for 32 bits. 0 done; 1 bad arguments or `out_size` too small.
int WritePackedDib(const uint8_t* pixels, int width, int height, size_t stride, int image_bits,
                   const uint8_t* colour_table, uint8_t* out, size_t out_size);
