// Beam measurement and profile plots, the fast versions. Every result must be
// bit-identical to the reference versions in beam_reference.cpp; the tests and
// the benchmark compare them frame by frame.
#include "app/pure/beam_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <atomic>

#include "core/pure/simd_level.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include "app/pure/weighted_sum_sse2.h"
#define BEAM_SSE2 1
#endif
// An AVX2 path, chosen at run time. Not for 64-bit Windows: GCC there cannot
// realign the stack for 32-byte spills and would use aligned moves on it.
#if BEAM_SSE2 && defined(__GNUC__) && !defined(_WIN64)
#include <immintrin.h>
#define BEAM_AVX2 1
#define BEAM_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#ifndef BEAM_SSE2
#define BEAM_SSE2 0
#endif
#ifndef BEAM_AVX2
#define BEAM_AVX2 0
#endif

// ---- shared definitions ------------------------------------------------------

void BuildGcTable(double gc, uint8_t table[256]) {
  table[0] = 0;
  table[255] = 255;
  for (int i = 1; i < 255; ++i) {
    double v = std::exp(gc * std::log(i / 255.0)) * 255.0;
    // A sane exponent keeps v within 0..255; clamp so no input can overflow a byte.
    if (!(v >= 0.0)) v = 0.0;
    if (v > 255.0) v = 255.0;
    table[i] = uint8_t(int(v));
  }
}

int CentreThreshold(int max, int min) { return int(min + 0.8 * (max - min)); }

int BandStart(int centre, int length) {
  if (centre - kBandHalf < 0) return 0;
  if (centre + kBandHalf >= length) return length - kBandLines;
  return centre - kBandHalf;
}

// exp() for the model curve, in plain double arithmetic with a fixed table,
// so the plots come out the same on every build and C library, and cheaply:
// x = (128 k + j) ln2 / 128 + r, |r| <= ln2 / 256, exp(x) = 2^k 2^(j/128) exp(r).
// Accurate to about one unit in the last place.
namespace {

const double kTwoToJOver128[128] = {
    0x1.0000000000000p+0, 0x1.0163da9fb3335p+0, 0x1.02c9a3e778061p+0, 0x1.04315e86e7f85p+0,
    0x1.059b0d3158574p+0, 0x1.0706b29ddf6dep+0, 0x1.0874518759bc8p+0, 0x1.09e3ecac6f383p+0,
    0x1.0b5586cf9890fp+0, 0x1.0cc922b7247f7p+0, 0x1.0e3ec32d3d1a2p+0, 0x1.0fb66affed31bp+0,
    0x1.11301d0125b51p+0, 0x1.12abdc06c31ccp+0, 0x1.1429aaea92de0p+0, 0x1.15a98c8a58e51p+0,
    0x1.172b83c7d517bp+0, 0x1.18af9388c8deap+0, 0x1.1a35beb6fcb75p+0, 0x1.1bbe084045cd4p+0,
    0x1.1d4873168b9aap+0, 0x1.1ed5022fcd91dp+0, 0x1.2063b88628cd6p+0, 0x1.21f49917ddc96p+0,
    0x1.2387a6e756238p+0, 0x1.251ce4fb2a63fp+0, 0x1.26b4565e27cddp+0, 0x1.284dfe1f56381p+0,
    0x1.29e9df51fdee1p+0, 0x1.2b87fd0dad990p+0, 0x1.2d285a6e4030bp+0, 0x1.2ecafa93e2f56p+0,
    0x1.306fe0a31b715p+0, 0x1.32170fc4cd831p+0, 0x1.33c08b26416ffp+0, 0x1.356c55f929ff1p+0,
    0x1.371a7373aa9cbp+0, 0x1.38cae6d05d866p+0, 0x1.3a7db34e59ff7p+0, 0x1.3c32dc313a8e5p+0,
    0x1.3dea64c123422p+0, 0x1.3fa4504ac801cp+0, 0x1.4160a21f72e2ap+0, 0x1.431f5d950a897p+0,
    0x1.44e086061892dp+0, 0x1.46a41ed1d0057p+0, 0x1.486a2b5c13cd0p+0, 0x1.4a32af0d7d3dep+0,
    0x1.4bfdad5362a27p+0, 0x1.4dcb299fddd0dp+0, 0x1.4f9b2769d2ca7p+0, 0x1.516daa2cf6642p+0,
    0x1.5342b569d4f82p+0, 0x1.551a4ca5d920fp+0, 0x1.56f4736b527dap+0, 0x1.58d12d497c7fdp+0,
    0x1.5ab07dd485429p+0, 0x1.5c9268a5946b7p+0, 0x1.5e76f15ad2148p+0, 0x1.605e1b976dc09p+0,
    0x1.6247eb03a5585p+0, 0x1.6434634ccc320p+0, 0x1.6623882552225p+0, 0x1.68155d44ca973p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6c012750bdabfp+0, 0x1.6dfb23c651a2fp+0, 0x1.6ff7df9519484p+0,
    0x1.71f75e8ec5f74p+0, 0x1.73f9a48a58174p+0, 0x1.75feb564267c9p+0, 0x1.780694fde5d3fp+0,
    0x1.7a11473eb0187p+0, 0x1.7c1ed0130c132p+0, 0x1.7e2f336cf4e62p+0, 0x1.80427543e1a12p+0,
    0x1.82589994cce13p+0, 0x1.8471a4623c7adp+0, 0x1.868d99b4492edp+0, 0x1.88ac7d98a6699p+0,
    0x1.8ace5422aa0dbp+0, 0x1.8cf3216b5448cp+0, 0x1.8f1ae99157736p+0, 0x1.9145b0b91ffc6p+0,
    0x1.93737b0cdc5e5p+0, 0x1.95a44cbc8520fp+0, 0x1.97d829fde4e50p+0, 0x1.9a0f170ca07bap+0,
    0x1.9c49182a3f090p+0, 0x1.9e86319e32323p+0, 0x1.a0c667b5de565p+0, 0x1.a309bec4a2d33p+0,
    0x1.a5503b23e255dp+0, 0x1.a799e1330b358p+0, 0x1.a9e6b5579fdbfp+0, 0x1.ac36bbfd3f37ap+0,
    0x1.ae89f995ad3adp+0, 0x1.b0e07298db666p+0, 0x1.b33a2b84f15fbp+0, 0x1.b59728de5593ap+0,
    0x1.b7f76f2fb5e47p+0, 0x1.ba5b030a1064ap+0, 0x1.bcc1e904bc1d2p+0, 0x1.bf2c25bd71e09p+0,
    0x1.c199bdd85529cp+0, 0x1.c40ab5fffd07ap+0, 0x1.c67f12e57d14bp+0, 0x1.c8f6d9406e7b5p+0,
    0x1.cb720dcef9069p+0, 0x1.cdf0b555dc3fap+0, 0x1.d072d4a07897cp+0, 0x1.d2f87080d89f2p+0,
    0x1.d5818dcfba487p+0, 0x1.d80e316c98398p+0, 0x1.da9e603db3285p+0, 0x1.dd321f301b460p+0,
    0x1.dfc97337b9b5fp+0, 0x1.e264614f5a129p+0, 0x1.e502ee78b3ff6p+0, 0x1.e7a51fbc74c83p+0,
    0x1.ea4afa2a490dap+0, 0x1.ecf482d8e67f1p+0, 0x1.efa1bee615a27p+0, 0x1.f252b376bba97p+0,
    0x1.f50765b6e4540p+0, 0x1.f7bfdad9cbe14p+0, 0x1.fa7c1819e90d8p+0, 0x1.fd3c22b8f71f1p+0
};

// 2^k as a double, for k in -1022 .. 1023.
inline double PowerOfTwo(int k) {
  uint64_t bits = uint64_t(k + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

double BeamExp(double x) {
  if (x != x) return x;
  if (x < -745.2) return 0.0;
  if (x > 709.78) return HUGE_VAL;
  const double kInvLn2N = 0x1.71547652b82fep+7;     // 128 / ln2
  const double kLn2HiN = 0x1.62e42ff000000p-8;      // ln2 / 128, 32 bits: n hi is exact
  const double kLn2LoN = -0x1.718432a1b0e26p-42;    // the rest of ln2 / 128
  const double kShifter = 0x1.8p52;                 // adding it rounds to an integer
  double kd = (x * kInvLn2N + kShifter) - kShifter;
  int n = int(kd);
  double r = (x - kd * kLn2HiN) - kd * kLn2LoN;
  int j = n & 127;
  int k = (n - j) / 128;
  double tail = r + r * r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0))));
  double v = kTwoToJOver128[j] + kTwoToJOver128[j] * tail;
  if (k < -1021) return (v * PowerOfTwo(k + 1000)) * PowerOfTwo(-1000);
  if (k > 1023) return (v * PowerOfTwo(k - 1)) * 2.0;
  return v * PowerOfTwo(k);
}

static const double kModelFactor = std::log(2.0) * -4.0;

// The exponent of the model, kept apart so the fast plot can see when the
// curve has flattened onto min without evaluating it.
static inline double ModelExponent(int t, int w) {
  double tt = double(t) * double(t);
  double ww = double(w) * double(w);
  return kModelFactor * tt / ww;
}

double ModelGauss(int t, int w) { return BeamExp(ModelExponent(t, w)); }

int ModelPosition(double g, int max, int min) {
  double m = min + (max - min) * g;
  double v = m - 299.0;
  // Only finite values inside the plot make a position; -1 is "draw nothing".
  if (!(v > -300.0 && v <= 0.0)) return -1;
  return -int(v);
}

void BeamRunReset(BeamRun* run) {
  std::memset(run, 0, sizeof *run);
  BeamSetExponent(run, kDefaultExponent);
  run->gcOn = 0;
}

double BeamSetExponent(BeamRun* run, double gc) {
  // The negated test also sends a NaN to the default.
  if (!(gc >= kMinExponent && gc <= kMaxExponent)) gc = kDefaultExponent;
  run->gc = gc;
  BuildGcTable(gc, run->gcTable);
  WeightedCorrection& w = run->gcWeighted;
  for (int i = 0; i < 256; ++i) w.red[i] = uint16_t(77u * run->gcTable[i]);
  for (int g = 0; g < 256; ++g) {
    const uint16_t green = uint16_t(149u * run->gcTable[g]);
    for (int b = 0; b < 256; ++b) w.greenBlue[g << 8 | b] = uint16_t(green + 29u * run->gcTable[b]);
  }
  return gc;
}

// ---- the scan -------------------------------------------------------------------
//
// Each row is done in two steps: its luminances go into a 640-byte row buffer
// (with the extremes), and only a row holding a pixel above the threshold is
// read again for the weighted sums. A beam covers few rows, so most rows cost
// the luminance step alone. Per-row sums fit 32 bits (640 x 254 x 639 < 2^31);
// the frame's need 64.

namespace {

struct ScanResult {
  int max = 0;
  int min = 255;
  int64_t w = 0, wx = 0, wy = 0;
};

// Groups of pixels that share one pair of bounds in the scan with the correction table.
constexpr int kGroup = 16;
constexpr int kGroups = kBeamWidth / kGroup;

inline uint32_t CorrectedSum(uint32_t p, const WeightedCorrection* gw) {
  return uint32_t(gw->greenBlue[p & 0xFFFF]) + gw->red[(p >> 16) & 0xFF];
}

// Luminances of one row through the correction table: look-ups, which SSE2
// cannot gather, so this part is scalar (two look-ups a pixel, not three).
inline void RowLuminanceWithTable(const uint32_t* row, const WeightedCorrection* gw, uint8_t* out) {
  for (int x = 0; x < kBeamWidth; ++x) out[x] = uint8_t(CorrectedSum(row[x], gw) >> 8);
}

#if BEAM_SSE2

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline int HorizontalSum32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

inline int HorizontalMaxU8(__m128i v) {
  v = _mm_max_epu8(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_max_epu8(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_max_epu8(v, _mm_srli_epi32(v, 16));
  v = _mm_max_epu8(v, _mm_srli_epi32(v, 8));
  return _mm_cvtsi128_si32(v) & 0xFF;
}

inline int HorizontalMinU8(__m128i v) {
  v = _mm_min_epu8(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_min_epu8(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_min_epu8(v, _mm_srli_epi32(v, 16));
  v = _mm_min_epu8(v, _mm_srli_epi32(v, 8));
  return _mm_cvtsi128_si32(v) & 0xFF;
}

// Sixteen luminances (0..254) as bytes.
// With `copy`, the pixels are also stored there as they are read.
template <bool kCopy>
inline __m128i Luminance16(const uint32_t* p, uint32_t* copy) {
  __m128i p0 = Load(p), p1 = Load(p + 4), p2 = Load(p + 8), p3 = Load(p + 12);
  if (kCopy) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 4), p1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 8), p2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 12), p3);
  }
  __m128i a = _mm_packs_epi32(_mm_srli_epi32(WeightedSum4(p0), 8), _mm_srli_epi32(WeightedSum4(p1), 8));
  __m128i b = _mm_packs_epi32(_mm_srli_epi32(WeightedSum4(p2), 8), _mm_srli_epi32(WeightedSum4(p3), 8));
  return _mm_packus_epi16(a, b);
}

// Weighted sums of one row of luminance bytes: w = Y - t where Y > t, which
// is a saturating byte subtraction. 16-bit lanes hold the weights of a row
// (40 x 2 x 254), 32-bit lanes the w x products.
inline void WeighRow(const uint8_t* ybuf, __m128i t8, int* w_out, int* wx_out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i step = _mm_set1_epi16(16);
  const __m128i eight = _mm_set1_epi16(8);
  __m128i accw = zero, accwx = zero;
  __m128i xv = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  for (int x = 0; x < kBeamWidth; x += 16) {
    __m128i w = _mm_subs_epu8(_mm_load_si128(reinterpret_cast<const __m128i*>(ybuf + x)), t8);
    __m128i lo = _mm_unpacklo_epi8(w, zero), hi = _mm_unpackhi_epi8(w, zero);
    accw = _mm_add_epi16(accw, _mm_add_epi16(lo, hi));
    accwx = _mm_add_epi32(accwx, _mm_madd_epi16(lo, xv));
    accwx = _mm_add_epi32(accwx, _mm_madd_epi16(hi, _mm_add_epi16(xv, eight)));
    xv = _mm_add_epi16(xv, step);
  }
  *w_out = HorizontalSum32(_mm_madd_epi16(accw, _mm_set1_epi16(1)));
  *wx_out = HorizontalSum32(accwx);
}

template <bool kCopy>
void ScanRowsSse2(const uint32_t* frame, uint32_t* copy, int t, bool weigh, ScanResult* s) {
  alignas(16) uint8_t ybuf[kBeamWidth];
  const __m128i t8 = _mm_set1_epi8(char(uint8_t(t)));
  __m128i vmax = _mm_setzero_si128();
  __m128i vmin = _mm_set1_epi8(char(0xFF));
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t* row = frame + y * kBeamWidth;
    __m128i rmax = _mm_setzero_si128();
    for (int x = 0; x < kBeamWidth; x += 16) {
      __m128i yb = Luminance16<kCopy>(row + x, copy + y * kBeamWidth + x);
      _mm_store_si128(reinterpret_cast<__m128i*>(ybuf + x), yb);
      rmax = _mm_max_epu8(rmax, yb);
      vmin = _mm_min_epu8(vmin, yb);
    }
    vmax = _mm_max_epu8(vmax, rmax);
    // Any byte of the row above t?
    if (weigh && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(rmax, t8), _mm_setzero_si128())) != 0xFFFF) {
      int wrow, wxrow;
      WeighRow(ybuf, t8, &wrow, &wxrow);
      s->w += wrow;
      s->wx += wxrow;
      s->wy += int64_t(wrow) * y;
    }
  }
  s->max = HorizontalMaxU8(vmax);
  s->min = HorizontalMinU8(vmin);
}

// Channel-wise bounds for the scan with the correction table (see ScanRowsGc):
// the byte-wise maximum and minimum of a set of pixel words, as two words.

inline void ReduceBounds(__m128i hi, __m128i lo, uint32_t* hi_out, uint32_t* lo_out) {
  hi = _mm_max_epu8(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(1, 0, 3, 2)));
  lo = _mm_min_epu8(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(1, 0, 3, 2)));
  hi = _mm_max_epu8(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1)));
  lo = _mm_min_epu8(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1)));
  *hi_out = uint32_t(_mm_cvtsi128_si32(hi));
  *lo_out = uint32_t(_mm_cvtsi128_si32(lo));
}

// A whole row, copied into `copy` on the way when kCopy.
template <bool kCopy>
void RowBoundsSse2(const uint32_t* row, uint32_t* copy, uint32_t* hi, uint32_t* lo) {
  __m128i vhi = _mm_setzero_si128(), vlo = _mm_set1_epi8(char(0xFF));
  for (int x = 0; x < kBeamWidth; x += 16) {
    __m128i p0 = Load(row + x), p1 = Load(row + x + 4), p2 = Load(row + x + 8), p3 = Load(row + x + 12);
    if (kCopy) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + x), p0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + x + 4), p1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + x + 8), p2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + x + 12), p3);
    }
    vhi = _mm_max_epu8(vhi, _mm_max_epu8(_mm_max_epu8(p0, p1), _mm_max_epu8(p2, p3)));
    vlo = _mm_min_epu8(vlo, _mm_min_epu8(_mm_min_epu8(p0, p1), _mm_min_epu8(p2, p3)));
  }
  ReduceBounds(vhi, vlo, hi, lo);
}

// Each group of kGroup pixels of a row.
void GroupBoundsSse2(const uint32_t* row, uint32_t* hi, uint32_t* lo) {
  for (int g = 0; g < kGroups; ++g) {
    const uint32_t* p = row + g * kGroup;
    __m128i p0 = Load(p), p1 = Load(p + 4), p2 = Load(p + 8), p3 = Load(p + 12);
    ReduceBounds(_mm_max_epu8(_mm_max_epu8(p0, p1), _mm_max_epu8(p2, p3)),
                 _mm_min_epu8(_mm_min_epu8(p0, p1), _mm_min_epu8(p2, p3)), hi + g, lo + g);
  }
}

// Columns x0 .. x0 + 14 of every row (the y band); the last load overlaps.
void BandColumnBoundsSse2(const uint32_t* frame, int x0, uint32_t* hi, uint32_t* lo) {
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t* p = frame + y * kBeamWidth + x0;
    __m128i p0 = Load(p), p1 = Load(p + 4), p2 = Load(p + 8), p3 = Load(p + 11);
    ReduceBounds(_mm_max_epu8(_mm_max_epu8(p0, p1), _mm_max_epu8(p2, p3)),
                 _mm_min_epu8(_mm_min_epu8(p0, p1), _mm_min_epu8(p2, p3)), hi + y, lo + y);
  }
}

void WeighRowSse2(const uint8_t* ybuf, int t, int* w, int* wx) {
  WeighRow(ybuf, _mm_set1_epi8(char(uint8_t(t))), w, wx);
}

#endif

#if BEAM_AVX2

// L of eight pixels, as WeightedSum4.
BEAM_TARGET_AVX2 inline __m256i WeightedSum8(__m256i p) {
  const __m256i rb = _mm256_madd_epi16(_mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF)),
                                       _mm256_set1_epi32(kBlueRedWeights));
  const __m256i g = _mm256_madd_epi16(_mm256_srli_epi16(p, 8), _mm256_set1_epi32(kGreenWeight));
  return _mm256_add_epi32(rb, g);
}

BEAM_TARGET_AVX2 inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Thirty-two luminances as bytes in pixel order. The packs work within each
// 128-bit half, which leaves groups of four pixels in the order 0 2 4 6 1 3 5 7;
// one permutation puts them back.
// With `copy`, the pixels are also stored there as they are read.
template <bool kCopy>
BEAM_TARGET_AVX2 inline __m256i Luminance32(const uint32_t* p, uint32_t* copy) {
  __m256i p0 = Load8(p), p1 = Load8(p + 8), p2 = Load8(p + 16), p3 = Load8(p + 24);
  if (kCopy) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy), p0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 8), p1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 16), p2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 24), p3);
  }
  __m256i a = _mm256_packs_epi32(_mm256_srli_epi32(WeightedSum8(p0), 8), _mm256_srli_epi32(WeightedSum8(p1), 8));
  __m256i b = _mm256_packs_epi32(_mm256_srli_epi32(WeightedSum8(p2), 8), _mm256_srli_epi32(WeightedSum8(p3), 8));
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

BEAM_TARGET_AVX2 inline int HorizontalSum32x8(__m256i v) {
  __m128i h = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(1, 0, 3, 2)));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(h);
}

// As WeighRow, 32 pixels a step. Unpacking within the halves pairs pixels
// 0-7 with 16-23 and 8-15 with 24-31; the x vectors follow that order.
BEAM_TARGET_AVX2 inline void WeighRowAvx2(const uint8_t* ybuf, __m256i t8, int* w_out, int* wx_out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i step = _mm256_set1_epi16(32);
  __m256i accw = zero, accwx = zero;
  __m256i x_lo = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
  __m256i x_hi = _mm256_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
  for (int x = 0; x < kBeamWidth; x += 32) {
    __m256i w = _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ybuf + x)), t8);
    __m256i lo = _mm256_unpacklo_epi8(w, zero), hi = _mm256_unpackhi_epi8(w, zero);
    accw = _mm256_add_epi16(accw, _mm256_add_epi16(lo, hi));
    accwx = _mm256_add_epi32(accwx, _mm256_madd_epi16(lo, x_lo));
    accwx = _mm256_add_epi32(accwx, _mm256_madd_epi16(hi, x_hi));
    x_lo = _mm256_add_epi16(x_lo, step);
    x_hi = _mm256_add_epi16(x_hi, step);
  }
  *w_out = HorizontalSum32x8(_mm256_madd_epi16(accw, _mm256_set1_epi16(1)));
  *wx_out = HorizontalSum32x8(accwx);
}

template <bool kCopy>
BEAM_TARGET_AVX2 void ScanRowsAvx2(const uint32_t* frame, uint32_t* copy, int t, bool weigh, ScanResult* s) {
  alignas(16) uint8_t ybuf[kBeamWidth];
  const __m256i t8 = _mm256_set1_epi8(char(uint8_t(t)));
  __m256i vmax = _mm256_setzero_si256();
  __m256i vmin = _mm256_set1_epi8(char(0xFF));
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t* row = frame + y * kBeamWidth;
    __m256i rmax = _mm256_setzero_si256();
    for (int x = 0; x < kBeamWidth; x += 32) {
      __m256i yb = Luminance32<kCopy>(row + x, copy + y * kBeamWidth + x);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ybuf + x), yb);
      rmax = _mm256_max_epu8(rmax, yb);
      vmin = _mm256_min_epu8(vmin, yb);
    }
    vmax = _mm256_max_epu8(vmax, rmax);
    __m256i above = _mm256_cmpeq_epi8(_mm256_subs_epu8(rmax, t8), _mm256_setzero_si256());
    if (weigh && _mm256_movemask_epi8(above) != -1) {
      int wrow, wxrow;
      WeighRowAvx2(ybuf, t8, &wrow, &wxrow);
      s->w += wrow;
      s->wx += wxrow;
      s->wy += int64_t(wrow) * y;
    }
  }
  __m128i mx = _mm_max_epu8(_mm256_castsi256_si128(vmax), _mm256_extracti128_si256(vmax, 1));
  __m128i mn = _mm_min_epu8(_mm256_castsi256_si128(vmin), _mm256_extracti128_si256(vmin, 1));
  s->max = HorizontalMaxU8(mx);
  s->min = HorizontalMinU8(mn);
}

// The x band: eight columns a step over the 15 rows.
BEAM_TARGET_AVX2 void BandXAvx2(uint32_t* profile, const uint32_t* band) {
  for (int x = 0; x < kBeamWidth; x += 8) {
    __m256i acc = _mm256_setzero_si256();
    for (int r = 0; r < kBandLines; ++r) acc = _mm256_add_epi32(acc, WeightedSum8(Load8(band + r * kBeamWidth + x)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(profile + x), acc);
  }
}

// The bounds of ReduceBounds, 32 bytes wide.
BEAM_TARGET_AVX2 inline void ReduceBoundsAvx2(__m256i hi, __m256i lo, uint32_t* hi_out, uint32_t* lo_out) {
  ReduceBounds(_mm_max_epu8(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1)),
               _mm_min_epu8(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1)), hi_out, lo_out);
}

template <bool kCopy>
BEAM_TARGET_AVX2 void RowBoundsAvx2(const uint32_t* row, uint32_t* copy, uint32_t* hi, uint32_t* lo) {
  __m256i vhi = _mm256_setzero_si256(), vlo = _mm256_set1_epi8(char(0xFF));
  for (int x = 0; x < kBeamWidth; x += 32) {
    __m256i p0 = Load8(row + x), p1 = Load8(row + x + 8), p2 = Load8(row + x + 16), p3 = Load8(row + x + 24);
    if (kCopy) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + x), p0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + x + 8), p1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + x + 16), p2);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + x + 24), p3);
    }
    vhi = _mm256_max_epu8(vhi, _mm256_max_epu8(_mm256_max_epu8(p0, p1), _mm256_max_epu8(p2, p3)));
    vlo = _mm256_min_epu8(vlo, _mm256_min_epu8(_mm256_min_epu8(p0, p1), _mm256_min_epu8(p2, p3)));
  }
  ReduceBoundsAvx2(vhi, vlo, hi, lo);
}

BEAM_TARGET_AVX2 void GroupBoundsAvx2(const uint32_t* row, uint32_t* hi, uint32_t* lo) {
  for (int g = 0; g < kGroups; ++g) {
    __m256i p0 = Load8(row + g * kGroup), p1 = Load8(row + g * kGroup + 8);
    ReduceBoundsAvx2(_mm256_max_epu8(p0, p1), _mm256_min_epu8(p0, p1), hi + g, lo + g);
  }
}

BEAM_TARGET_AVX2 void BandColumnBoundsAvx2(const uint32_t* frame, int x0, uint32_t* hi, uint32_t* lo) {
  for (int y = 0; y < kBeamHeight; ++y) {
    __m256i p0 = Load8(frame + y * kBeamWidth + x0), p1 = Load8(frame + y * kBeamWidth + x0 + 7);
    ReduceBoundsAvx2(_mm256_max_epu8(p0, p1), _mm256_min_epu8(p0, p1), hi + y, lo + y);
  }
}

BEAM_TARGET_AVX2 void WeighRowAvx2Bytes(const uint8_t* ybuf, int t, int* w, int* wx) {
  WeighRowAvx2(ybuf, _mm256_set1_epi8(char(uint8_t(t))), w, wx);
}

#endif

void ScanRowsPlain(const uint32_t* frame, uint32_t* copy, int t, bool weigh, const WeightedCorrection* gw,
                   ScanResult* s) {
  uint8_t ybuf[kBeamWidth];
  int mx = 0, mn = 255;
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t* row = frame + y * kBeamWidth;
    if (copy) std::memcpy(copy + y * kBeamWidth, row, kBeamWidth * 4);
    if (gw) {
      RowLuminanceWithTable(row, gw, ybuf);
    } else {
      for (int x = 0; x < kBeamWidth; ++x) ybuf[x] = uint8_t(PixelWeightedSum(row[x], nullptr) >> 8);
    }
    int rmax = 0;
    for (int x = 0; x < kBeamWidth; ++x) {
      rmax = ybuf[x] > rmax ? ybuf[x] : rmax;
      mn = ybuf[x] < mn ? ybuf[x] : mn;
    }
    mx = rmax > mx ? rmax : mx;
    if (weigh && rmax > t) {
      uint32_t wrow = 0, wxrow = 0;
      for (int x = 0; x < kBeamWidth; ++x) {
        uint32_t w = ybuf[x] > t ? uint32_t(ybuf[x] - t) : 0u;
        wrow += w;
        wxrow += w * uint32_t(x);
      }
      s->w += wrow;
      s->wx += wxrow;
      s->wy += int64_t(wrow) * y;
    }
  }
  s->max = mx;
  s->min = mn;
}



// ---- the scan with the correction table ----------------------------------------
//
// Corrected luminance takes table look-ups, which SSE2 cannot do in parallel;
// looking up every pixel costs twice the plain scan. But it never falls when a
// channel rises, as long as the table never falls. So the byte-wise maximum and
// minimum of a set of pixel words, looked up like one pixel each, bound the
// corrected luminance of every pixel in the set, and those byte-wise extremes
// are two SIMD instructions per four pixels. Rows, then groups of 16 pixels,
// are decided by their bounds:
//   - equal bounds: every pixel has that luminance (dark background, where the
//     table gives 0, saturated or uniform parts);
//   - upper bound at or below the threshold t: no weights here; the row or
//     group can only hold the frame's extremes, so its bounds are kept for the
//     end, when nearly always the extremes found already rule it out;
//   - otherwise the group's pixels are looked up one by one.
// Only the beam's own groups, above the threshold, are looked up pixel by pixel.

struct GcScanOps {
  void (*row_bounds_copy)(const uint32_t* row, uint32_t* copy, uint32_t* hi, uint32_t* lo);
  void (*row_bounds)(const uint32_t* row, uint32_t* copy, uint32_t* hi, uint32_t* lo);
  void (*group_bounds)(const uint32_t* row, uint32_t* hi, uint32_t* lo);
  void (*band_column_bounds)(const uint32_t* frame, int x0, uint32_t* hi, uint32_t* lo);
  void (*weigh_row)(const uint8_t* ybuf, int t, int* w, int* wx);
};

inline int CorrectedLuminance(uint32_t p, const WeightedCorrection* gw) { return int(CorrectedSum(p, gw) >> 8); }

// The bounds need a table that never falls. Every exponent gives one; checked
// all the same, since the fallback costs nothing when it is never taken.
bool TableNeverFalls(const uint8_t* table) {
  for (int i = 1; i < 256; ++i)
    if (table[i] < table[i - 1]) return false;
  return true;
}

// Luminances of one group into `out`, and the running extremes.
inline void LookUpGroup(const uint32_t* p, const WeightedCorrection* gw, uint8_t* out, int* mx, int* mn) {
  int hi = *mx, lo = *mn;
  for (int i = 0; i < kGroup; ++i) {
    int y = CorrectedLuminance(p[i], gw);
    out[i] = uint8_t(y);
    hi = y > hi ? y : hi;
    lo = y < lo ? y : lo;
  }
  *mx = hi;
  *mn = lo;
}

// A row whose bounds were kept for the end: every group that might beat the
// extremes found so far is looked up.
void SettleRow(const GcScanOps& ops, const uint32_t* row, const WeightedCorrection* gw, int* mx, int* mn) {
  uint32_t ghi[kGroups], glo[kGroups];
  uint8_t scratch[kGroup];
  ops.group_bounds(row, ghi, glo);
  for (int g = 0; g < kGroups; ++g)
    if (CorrectedLuminance(ghi[g], gw) > *mx || CorrectedLuminance(glo[g], gw) < *mn)
      LookUpGroup(row + g * kGroup, gw, scratch, mx, mn);
}

// Row numbers by falling key: a counting sort on the byte.
void RowsByFallingKey(const uint8_t* key, uint16_t* order) {
  int start[256] = {};
  for (int y = 0; y < kBeamHeight; ++y) ++start[key[y]];
  for (int v = 255, at = 0; v >= 0; --v) {
    const int n = start[v];
    start[v] = at;
    at += n;
  }
  for (int y = 0; y < kBeamHeight; ++y) order[start[key[y]]++] = uint16_t(y);
}

void ScanRowsGc(const GcScanOps& ops, const uint32_t* frame, uint32_t* copy, int t, bool weigh,
                const WeightedCorrection* gw, ScanResult* s) {
  const int tw = weigh ? t : 255;   // no luminance is above 255: no weights
  int mx = 0, mn = 255;
  // Bounds kept for the end, per row: 0 and 255 when nothing is kept.
  uint8_t later_hi[kBeamHeight], later_lo[kBeamHeight];
  int later_hi_max = 0, later_lo_min = 255;
  alignas(16) uint8_t ybuf[kBeamWidth];
  uint32_t ghi[kGroups], glo[kGroups];
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t* row = frame + y * kBeamWidth;
    uint32_t rhi, rlo;
    if (copy)
      ops.row_bounds_copy(row, copy + y * kBeamWidth, &rhi, &rlo);
    else
      ops.row_bounds(row, nullptr, &rhi, &rlo);
    const int ub = CorrectedLuminance(rhi, gw), lb = CorrectedLuminance(rlo, gw);
    int keep_hi = 0, keep_lo = 255;
    bool weigh_row = false;
    if (ub == lb) {
      mx = ub > mx ? ub : mx;
      mn = ub < mn ? ub : mn;
      if (ub > tw) {
        std::memset(ybuf, ub, kBeamWidth);
        weigh_row = true;
      }
    } else if (ub <= tw) {
      keep_hi = ub;
      keep_lo = lb;
    } else {
      ops.group_bounds(row, ghi, glo);
      for (int g = 0; g < kGroups; ++g) {
        const int gu = CorrectedLuminance(ghi[g], gw), gl = CorrectedLuminance(glo[g], gw);
        uint8_t* out = ybuf + g * kGroup;
        if (gu == gl) {
          std::memset(out, gu, kGroup);
          mx = gu > mx ? gu : mx;
          mn = gu < mn ? gu : mn;
        } else if (gu > tw) {
          LookUpGroup(row + g * kGroup, gw, out, &mx, &mn);
        } else {
          std::memset(out, 0, kGroup);
          keep_hi = gu > keep_hi ? gu : keep_hi;
          keep_lo = gl < keep_lo ? gl : keep_lo;
        }
      }
      weigh_row = true;
    }
    later_hi[y] = uint8_t(keep_hi);
    later_lo[y] = uint8_t(keep_lo);
    later_hi_max = keep_hi > later_hi_max ? keep_hi : later_hi_max;
    later_lo_min = keep_lo < later_lo_min ? keep_lo : later_lo_min;
    if (weigh_row) {
      int wrow, wxrow;
      ops.weigh_row(ybuf, tw, &wrow, &wxrow);
      s->w += wrow;
      s->wx += wxrow;
      s->wy += int64_t(wrow) * y;
    }
  }
  // The kept rows, most promising first: once the best bound left cannot beat
  // the extreme found, no row can. A settled row is done for both extremes.
  uint16_t order[kBeamHeight];
  if (later_hi_max > mx) {
    RowsByFallingKey(later_hi, order);
    for (int i = 0; i < kBeamHeight && later_hi[order[i]] > mx; ++i) {
      SettleRow(ops, frame + order[i] * kBeamWidth, gw, &mx, &mn);
      later_lo[order[i]] = 255;
    }
  }
  if (later_lo_min < mn) {
    uint8_t key[kBeamHeight];
    for (int y = 0; y < kBeamHeight; ++y) key[y] = uint8_t(255 - later_lo[y]);
    RowsByFallingKey(key, order);
    for (int i = 0; i < kBeamHeight && later_lo[order[i]] < mn; ++i)
      SettleRow(ops, frame + order[i] * kBeamWidth, gw, &mx, &mn);
  }
  s->max = mx;
  s->min = mn;
}

// Band profiles with the correction table: a group whose bounds give the same
// weighted sum adds that sum to each of its places; others are looked up.
void BandsGc(const GcScanOps& ops, BeamRun* run, const uint32_t* frame, int y0, int x0) {
  const WeightedCorrection* gw = &run->gcWeighted;
  uint32_t* px = run->profileX;
  std::memset(px, 0, sizeof run->profileX);
  uint32_t ghi[kGroups], glo[kGroups];
  for (int r = 0; r < kBandLines; ++r) {
    const uint32_t* row = frame + (y0 + r) * kBeamWidth;
    ops.group_bounds(row, ghi, glo);
    for (int g = 0; g < kGroups; ++g) {
      const uint32_t hi = CorrectedSum(ghi[g], gw), lo = CorrectedSum(glo[g], gw);
      uint32_t* out = px + g * kGroup;
      const uint32_t* p = row + g * kGroup;
      if (hi == lo) {
        if (hi)
          for (int i = 0; i < kGroup; ++i) out[i] += hi;
      } else {
        for (int i = 0; i < kGroup; ++i) out[i] += CorrectedSum(p[i], gw);
      }
    }
  }
  uint32_t chi[kBeamHeight], clo[kBeamHeight];
  ops.band_column_bounds(frame, x0, chi, clo);
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t hi = CorrectedSum(chi[y], gw), lo = CorrectedSum(clo[y], gw);
    if (hi == lo) {
      run->profileY[y] = hi * kBandLines;
    } else {
      const uint32_t* p = frame + y * kBeamWidth + x0;
      uint32_t sum = 0;
      for (int c = 0; c < kBandLines; ++c) sum += CorrectedSum(p[c], gw);
      run->profileY[y] = sum;
    }
  }
}

#if BEAM_SSE2
const GcScanOps kGcScanSse2 = {RowBoundsSse2<true>, RowBoundsSse2<false>, GroupBoundsSse2, BandColumnBoundsSse2,
                               WeighRowSse2};
#endif
#if BEAM_AVX2
const GcScanOps kGcScanAvx2 = {RowBoundsAvx2<true>, RowBoundsAvx2<false>, GroupBoundsAvx2, BandColumnBoundsAvx2,
                               WeighRowAvx2Bytes};
#endif

// The bounded scan's instructions for a SIMD level, or null for the plain one.
const GcScanOps* GcOpsFor(int level) {
#if BEAM_AVX2
  if (level >= 2) return &kGcScanAvx2;
#endif
#if BEAM_SSE2
  if (level >= 1) return &kGcScanSse2;
#endif
  (void)level;
  return nullptr;
}

SimdLevelSetting g_simd_level{BEAM_SSE2 != 0, BEAM_AVX2 != 0};

int SimdLevel() { return g_simd_level.Get(); }

void FinishCentre(BeamRun* run, const ScanResult& s) {
  run->max = s.max;
  run->min = s.min;
  run->w = s.w;
  run->wx = s.wx;
  run->wy = s.wy;
  if (run->centreValid && s.w != 0) {
    run->cx = int(s.wx / s.w);
    run->cy = int(s.wy / s.w);
  } else {
    run->cx = kBeamWidth / 2;
    run->cy = kBeamHeight / 2;
    run->centreValid = 1;
  }
}

// Edges of a profile at the band level, with the fallbacks: no position at the
// level gives 0 and count - 1; a width of 0 becomes `fallback`.
int ProfileWidth(const uint32_t* profile, int count, uint32_t level, int fallback,
                 int* first, int* last) {
  int lo = 0;
  while (lo < count && profile[lo] < level) ++lo;
  int hi = count - 1;
  while (hi >= 0 && profile[hi] < level) --hi;
  if (lo == count) {
    lo = 0;
    hi = count - 1;
  }
  *first = lo;
  *last = hi;
  int width = hi - lo;
  return width <= 0 ? fallback : width;
}

}  // namespace

int BeamSimdLevel() { return SimdLevel(); }

int BeamLimitSimdLevel(int highest) { return g_simd_level.Limit(highest); }

namespace {

void Scan(BeamRun* run, const uint32_t* frame, uint32_t* copy) {
  int t = CentreThreshold(run->max, run->min);
  // t stays within 0..254 for luminances; clamp so odd state cannot wrap the byte compare.
  if (t < 0) t = 0;
  if (t > 255) t = 255;
  ScanResult s;
  const bool weigh = run->centreValid != 0;
  const WeightedCorrection* gw = run->gcOn ? &run->gcWeighted : nullptr;
  const int level = SimdLevel();
  if (gw) {
    const GcScanOps* ops = GcOpsFor(level);
    if (ops && TableNeverFalls(run->gcTable))
      ScanRowsGc(*ops, frame, copy, t, weigh, gw, &s);
    else
      ScanRowsPlain(frame, copy, t, weigh, gw, &s);
    FinishCentre(run, s);
    return;
  }
#if BEAM_AVX2
  if (level >= 2) {
    if (copy)
      ScanRowsAvx2<true>(frame, copy, t, weigh, &s);
    else
      ScanRowsAvx2<false>(frame, nullptr, t, weigh, &s);
    FinishCentre(run, s);
    return;
  }
#endif
#if BEAM_SSE2
  if (level >= 1) {
    if (copy)
      ScanRowsSse2<true>(frame, copy, t, weigh, &s);
    else
      ScanRowsSse2<false>(frame, nullptr, t, weigh, &s);
    FinishCentre(run, s);
    return;
  }
#endif
  (void)level;
  ScanRowsPlain(frame, copy, t, weigh, gw, &s);
  FinishCentre(run, s);
}

}  // namespace

void MeasureFrame(BeamRun* run, const uint32_t* frame) { Scan(run, frame, nullptr); }

void CopyAndMeasureFrame(BeamRun* run, const uint32_t* source, uint32_t* image0) { Scan(run, source, image0); }

// ---- bands ----------------------------------------------------------------------------

namespace {

void BandsWithTable(BeamRun* run, const uint32_t* frame, int y0, int x0) {
  const WeightedCorrection* gw = &run->gcWeighted;
  uint32_t* px = run->profileX;
  std::memset(px, 0, sizeof run->profileX);
  for (int r = 0; r < kBandLines; ++r) {
    const uint32_t* row = frame + (y0 + r) * kBeamWidth;
    for (int x = 0; x < kBeamWidth; ++x) {
      uint32_t p = row[x];
      px[x] += CorrectedSum(p, gw);
    }
  }
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t* p = frame + y * kBeamWidth + x0;
    uint32_t sum = 0;
    for (int c = 0; c < kBandLines; ++c)
      sum += CorrectedSum(p[c], gw);
    run->profileY[y] = sum;
  }
}

#if BEAM_SSE2

void BandsSse2(BeamRun* run, const uint32_t* frame, int y0, int x0, bool avx2) {
  const uint32_t* band = frame + y0 * kBeamWidth;
#if BEAM_AVX2
  if (avx2) BandXAvx2(run->profileX, band);
#endif
  for (int x = 0; x < kBeamWidth && !avx2; x += 4) {
    __m128i acc = _mm_setzero_si128();
    for (int r = 0; r < kBandLines; ++r) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + r * kBeamWidth + x));
      acc = _mm_add_epi32(acc, WeightedSum4(p));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run->profileX + x), acc);
  }
  // Columns x0 .. x0 + 14: three whole groups of four and the group at
  // x0 + 11 without its first pixel, so no read leaves the band.
  const __m128i drop_first = _mm_setr_epi32(0, -1, -1, -1);
  for (int y = 0; y < kBeamHeight; ++y) {
    const uint32_t* p = frame + y * kBeamWidth + x0;
    __m128i a = WeightedSum4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    __m128i b = WeightedSum4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)));
    __m128i c = WeightedSum4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
    __m128i d = WeightedSum4(
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 11)), drop_first));
    run->profileY[y] = uint32_t(HorizontalSum32(_mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d))));
  }
}

#endif

}  // namespace

void MeasureBands(BeamRun* run, const uint32_t* frame) {
  run->half = (run->max + run->min) / 2;
  const uint32_t level = uint32_t(run->half) * kBandScale;
  int y0 = BandStart(run->cy, kBeamHeight);
  int x0 = BandStart(run->cx, kBeamWidth);
  const int simd = SimdLevel();
  const GcScanOps* gc_ops = run->gcOn ? GcOpsFor(simd) : nullptr;
  if (gc_ops && TableNeverFalls(run->gcTable)) {
    BandsGc(*gc_ops, run, frame, y0, x0);
  } else if (run->gcOn) {
    BandsWithTable(run, frame, y0, x0);
#if BEAM_SSE2
  } else if (simd >= 1) {
    BandsSse2(run, frame, y0, x0, simd >= 2);
#endif
  } else {
    std::memset(run->profileX, 0, sizeof run->profileX);
    for (int r = 0; r < kBandLines; ++r)
      for (int x = 0; x < kBeamWidth; ++x)
        run->profileX[x] += PixelWeightedSum(frame[(y0 + r) * kBeamWidth + x], nullptr);
    for (int y = 0; y < kBeamHeight; ++y) {
      uint32_t sum = 0;
      for (int c = 0; c < kBandLines; ++c) sum += PixelWeightedSum(frame[y * kBeamWidth + x0 + c], nullptr);
      run->profileY[y] = sum;
    }
  }
  (void)simd;
  run->dx = ProfileWidth(run->profileX, kBeamWidth, level, kBeamWidth / 2, &run->left, &run->right);
  run->dy = ProfileWidth(run->profileY, kBeamHeight, level, kBeamHeight / 2, &run->top, &run->bottom);
}

// ---- plots ------------------------------------------------------------------------------

namespace {

// Once k t^2 / w^2 is below this, the model's exp is under 1e-18, and (max - min) g
// can no longer move min + (max - min) g - 299 off the integer min - 299:
// the position is that of g = 0, whatever the exact value of exp().
constexpr double kFlatExponent = -42.0;

inline bool InPlot(int v) { return v >= 0 && v < kPlotDepth; }

}  // namespace

// Model positions for every place 0 .. count - 1 around `centre`. The curve is
// symmetric in t, so each distance is evaluated once.
void ModelPositions(int centre, int w, int max, int min, int count, int* pos) {
  int reach = std::max(std::abs(centre), std::abs(count - 1 - centre));
  if (reach >= count) reach = count - 1;
  int by_distance[kBeamWidth];
  const int flat = ModelPosition(0.0, max, min);
  // The flat tail holds for luminances; anything else is evaluated in full.
  const bool may_flatten = min >= 0 && min <= max && max <= 255;
  int d = 0;
  for (; d <= reach; ++d) {
    double e = ModelExponent(d, w);
    if (may_flatten && e < kFlatExponent) break;
    by_distance[d] = ModelPosition(BeamExp(e), max, min);
  }
  for (; d <= reach; ++d) by_distance[d] = flat;
  for (int i = 0; i < count; ++i) {
    int t = std::abs(i - centre);
    pos[i] = t <= reach ? by_distance[t] : ModelPosition(ModelGauss(i - centre, w), max, min);
  }
}


void DrawPlotX(const BeamRun& run, uint32_t* image1) {
  const int W = kBeamWidth;
  int level = kPlotBase - run.half;
  if (InPlot(level)) std::fill(image1 + level * W, image1 + (level + 1) * W, kColourPurple);
  int pos[kBeamWidth];
  ModelPositions(run.cx, run.dx, run.max, run.min, W, pos);
  for (int x = 0; x < W; ++x)
    if (InPlot(pos[x])) image1[pos[x] * W + x] = kColourPurple;
  bool left_ok = run.left >= 0 && run.left < W, right_ok = run.right >= 0 && run.right < W;
  for (int r = 0; r < kPlotDepth; ++r) {
    if (left_ok) image1[r * W + run.left] = kColourOlive;
    if (right_ok) image1[r * W + run.right] = kColourOlive;
  }
  for (int x = 0; x < W; ++x) {
    uint32_t v = run.profileX[x] / kBandScale;
    if (v <= uint32_t(kPlotBase)) image1[(kPlotBase - int(v)) * W + x] = kColourWhite;
  }
}

void DrawPlotY(const BeamRun& run, uint32_t* image2) {
  const int W = kPlotDepth;
  int level = kPlotBase - run.half;
  if (InPlot(level))
    for (int y = 0; y < kBeamHeight; ++y) image2[y * W + level] = kColourPurple;
  int pos[kBeamHeight];
  ModelPositions(run.cy, run.dy, run.max, run.min, kBeamHeight, pos);
  for (int y = 0; y < kBeamHeight; ++y)
    if (InPlot(pos[y])) image2[y * W + pos[y]] = kColourPurple;
  if (run.top >= 0 && run.top < kBeamHeight)
    std::fill(image2 + run.top * W, image2 + (run.top + 1) * W, kColourOlive);
  if (run.bottom >= 0 && run.bottom < kBeamHeight)
    std::fill(image2 + run.bottom * W, image2 + (run.bottom + 1) * W, kColourOlive);
  for (int y = 0; y < kBeamHeight; ++y) {
    uint32_t v = run.profileY[y] / kBandScale;
    if (v <= uint32_t(kPlotBase)) image2[y * W + (kPlotBase - int(v))] = kColourWhite;
  }
}

void DrawCentreCross(uint32_t* image0, int cx, int cy) {
  if (cy >= 0 && cy < kBeamHeight)
    std::fill(image0 + cy * kBeamWidth, image0 + (cy + 1) * kBeamWidth, kColourTeal);
  if (cx >= 0 && cx < kBeamWidth)
    for (int y = 0; y < kBeamHeight; ++y) image0[y * kBeamWidth + cx] = kColourTeal;
}
