// The weighted sum L = 77 R + 149 G + 29 B of pixel words, four at a time, for
// the SSE2 paths of the beam scan and of the ISO analysis (the same sum as
// PixelWeightedSum without a table).
#pragma once

#include <emmintrin.h>

// Pixel words hold (B, G, R, unused) bytes: masked to (B, R) 16-bit pairs and
// shifted to (G, unused) pairs, pmaddwd weighs and adds each pair at once.
constexpr int kBlueRedWeights = (77 << 16) | 29;
constexpr int kGreenWeight = 149;

inline __m128i WeightedSum4(__m128i p) {
  const __m128i rb = _mm_madd_epi16(_mm_and_si128(p, _mm_set1_epi32(0x00FF00FF)), _mm_set1_epi32(kBlueRedWeights));
  const __m128i g = _mm_madd_epi16(_mm_srli_epi16(p, 8), _mm_set1_epi32(kGreenWeight));
  return _mm_add_epi32(rb, g);
}
