// What the picture loader decides without the platform: the statuses of a
// load, the size limits a caller sets, and the pixel conversions of a decoded
// picture (colour words, grey levels and saturation). No platform headers.
//
// Pixel words are 0x00RRGGBB (memory order blue, green, red, unused), rows
// top-down, `stride` words from one row to the next.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

enum class PictureStatus : int {
  kOk = 0,
  kFileNotFound,   // no file or folder of that name
  kNotAnImage,     // a folder, or bytes the decoders do not take as a picture
  kEmpty,          // a picture without pixels: a side of 0
  kTooLarge,       // beyond the caller's limits, found before any pixel is decoded
  kOutOfMemory,    // the decoder or the pixels' buffer found no memory
};

// The largest picture a caller takes: each side at most max_side, and at most
// max_pixels pixels in all.
struct PictureLimits {
  int max_side = INT_MAX;
  uint64_t max_pixels = UINT64_MAX;
};

// kOk, kEmpty (a side of 0) or kTooLarge for a picture of width x height
// (the decoder's own unsigned sides, so nothing wraps before the check).
PictureStatus CheckPictureSize(uint64_t width, uint64_t height, const PictureLimits& limits);

// Clears the top byte of each word: the decoder may leave alpha or anything there.
void KeepColourWords(uint32_t* pixels, int width, int height, size_t stride);

// True when R, G or B is 255: the pixel may have been clipped by the camera.
// The ISO analysis counts a frame's saturated share the same way.
inline bool PictureSaturated(uint32_t pixel) {
  return (pixel & 0xFFu) == 0xFFu || (pixel & 0xFF00u) == 0xFF00u || (pixel & 0xFF0000u) == 0xFF0000u;
}

// The grey level of a pixel on the ISO analysis's scale: its level there is
// L = 77 R + 149 G + 29 B (0 to 65025), and the grey is L / 255 to the
// nearest, so 255 x grey is L exactly for a grey pixel (R = G = B), as a
// camera's are, and within half a grey level for a coloured one. The top
// byte is not used.
inline uint8_t PictureGrey(uint32_t pixel) {
  const uint32_t level = 77 * ((pixel >> 16) & 0xFF) + 149 * ((pixel >> 8) & 0xFF) + 29 * (pixel & 0xFF);
  return uint8_t((level + 127) / 255);
}

// The grey levels of width x height pixels into `grey` (rows packed, width
// bytes each) and, when `saturated` is not null, 1 there for each saturated
// pixel and 0 for the others. Returns the number of saturated pixels.
uint64_t PictureToGrey(const uint32_t* pixels, int width, int height, size_t stride, uint8_t* grey,
                       uint8_t* saturated);
