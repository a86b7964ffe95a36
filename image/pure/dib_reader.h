// Packed device-independent bitmaps (a header, an optional colour table or
// masks, then the rows) as other programs put them on the clipboard. The
// bytes are untrusted: ParseDib checks every field against the block's real
// size before anything is read past the header, and DecodeDib only runs on a
// layout that ParseDib accepted. No platform types; little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>

enum DibResult {
  DIB_OK = 0,
  DIB_TOO_SHORT = 1,         // fewer bytes than the header claims, or no header at all
  DIB_BAD_HEADER_SIZE = 2,   // not 40, 52, 56, 108 or 124
  DIB_BAD_PLANES = 3,
  DIB_BAD_BIT_COUNT = 4,     // not 1, 4, 8, 16, 24 or 32
  DIB_BAD_COMPRESSION = 5,   // only plain rows, and bit-field masks for 16 and 32 bits
  DIB_BAD_COLOUR_COUNT = 6,  // more entries than the bit count can index, or more than 256
  DIB_BAD_DIMENSIONS = 7,    // width < 1, height 0, or beyond the limits below
  DIB_TRUNCATED = 8,         // colour table, masks or rows run past the end of the block
};

// Largest picture accepted: each side, and the pixel count (the decoded
// picture is 4 bytes per pixel, and a 1-bit source can be 32 times smaller).
constexpr int32_t kDibMaxSide = 32768;
constexpr int64_t kDibMaxPixels = int64_t(1) << 26;

struct DibLayout {
  uint32_t header_size;
  int32_t width;
  int32_t height;          // always positive here; see top_down
  bool top_down;           // the header's height was negative
  int bit_count;
  uint32_t compression;    // 0 plain, 3 bit-field masks
  uint32_t masks[3];       // red, green, blue (16 and 32 bits only)
  uint32_t colour_count;   // entries in the colour table, 0 to 256
  size_t colour_offset;    // byte offset of the colour table
  size_t bits_offset;      // byte offset of the first stored row
  size_t stride;           // bytes per stored row, a multiple of 4
};

// Checks a packed DIB of `size` bytes. DIB_OK with the layout filled in, or
// the first fault found (the layout is then unspecified).
int ParseDib(const uint8_t* data, size_t size, DibLayout* layout);

// The colour table's entries as 0x00RRGGBB words, at most 256 of them into
// `colours` (which holds 256); returns the number written.
int ReadDibColours(const uint8_t* data, const DibLayout& layout, uint32_t* colours);

// The picture as 0x00RRGGBB words, top row first, width × height of them.
// Indexes beyond the colour table read as black.
void DecodeDib(const uint8_t* data, const DibLayout& layout, uint32_t* pixels);
