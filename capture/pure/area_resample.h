// Resampling a picture to another size by area averaging: every output pixel
// is the mean of the part of the input it covers, each input pixel weighted by
// the area it shares with the output pixel. Downscaling averages; upscaling
// repeats pixels (and mixes the two at a shared edge). No platform headers.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest side either picture may have.
constexpr int kResampleMaxSide = 32767;

// Pixels are 32-bit words, blue in the low byte, then green and red; the top
// byte of the input is ignored and written 0. Each channel is averaged apart
// and rounded to the nearest level (halves up). Strides are in pixels. Returns
// 0, or 1 when the arguments cannot describe two pictures (null pointers,
// sides below 1 or above kResampleMaxSide, a stride below its width); nothing
// is written then.
int ResampleByArea(const uint32_t* src, int srcWidth, int srcHeight, size_t srcStride, uint32_t* dst, int dstWidth,
                   int dstHeight, size_t dstStride);
