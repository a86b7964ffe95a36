#include "capture/pure/beam_picture.h"

#include <atomic>

#include "core/pure/simd_level.h"
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define BEAM_PICTURE_SSE2 1
#endif
// An AVX2 path, chosen at run time. Not for 64-bit Windows: GCC there cannot
// realign the stack for 32-byte spills and would use aligned moves on it.
#if BEAM_PICTURE_SSE2 && defined(__GNUC__) && !defined(_WIN64)
#include <immintrin.h>
#define BEAM_PICTURE_AVX2 1
#define BEAM_PICTURE_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#ifndef BEAM_PICTURE_SSE2
#define BEAM_PICTURE_SSE2 0
#endif
#ifndef BEAM_PICTURE_AVX2
#define BEAM_PICTURE_AVX2 0
#endif

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kDarkLevel = 10 * kBeamLevelSteps;  // sensor offset
constexpr int kNoiseShift = 2;                    // read noise of about +-4 levels

uint32_t NextNoise(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// Triangular read noise from two random bytes, by their sum (0 to 510).
int NoiseOf(int byteSum) { return (byteSum - 255) >> kNoiseShift; }
// The same noise as an index from 0 to 127, (sum + 1) >> kNoiseShift, is
// the noise plus kNoiseIndexBias.
constexpr int kNoiseIndexBias = 64;
constexpr int kNoiseIndices = 128;

// Grey pixel word: blue, green and red v, the fourth byte 0.
uint32_t GreyWord(uint8_t v) { return uint32_t(v) * 0x010101u; }

void StoreWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

void BuildToneTable(BeamPicture* p, long gamma) {
  const double exponent = double(gamma) / 100.0;
  p->tone[0] = 0;
  for (int i = 1; i <= kBeamFullScale; i++) {
    const double v = 255.0 * std::pow(double(i) / kBeamFullScale, exponent);
    p->tone[i] = uint8_t(v + 0.5);
  }
  // The dark level plus the noise stays inside the tone table's range.
  for (int sum = 0; sum <= 510; sum++) p->dark[sum] = GreyWord(p->tone[kDarkLevel + NoiseOf(sum)]);
  // The tone rises with the light, so the dark level by noise index is a
  // staircase: its base and the indices where it steps up (a rise of two
  // levels is two steps at one index).
  const uint8_t* darkTone = p->tone + kDarkLevel - kNoiseIndexBias;
  const int maxSteps = int(sizeof p->darkStep);
  p->darkBase = darkTone[0];
  p->darkSteps = 0;
  for (int i = 1; i < kNoiseIndices; i++) {
    const int rise = int(darkTone[i]) - int(darkTone[i - 1]);
    if (rise < 0 || p->darkSteps + rise > maxSteps) {
      p->darkSteps = -1;
      break;
    }
    for (int r = 0; r < rise; r++) p->darkStep[p->darkSteps++] = uint8_t(i - 1);
  }
  p->lutGamma = gamma;
}

long Clamp(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Signature bytes (blue, green, red) of the first three stamp pixels; all
// within the dark level's noise band.
const uint8_t kSignature[2][3][3] = {
    {{10, 14, 12}, {14, 10, 12}, {12, 14, 10}},
    {{12, 10, 14}, {10, 12, 14}, {14, 12, 10}},
};

}  // namespace

void BeamPictureInit(BeamPicture* picture, uint32_t seed) {
  // Spread the seed so that neighbouring seeds give unrelated pictures.
  uint32_t s = seed * 2654435761u ^ 0x9E3779B9u;
  if (s == 0) s = 0x6D2B79F5u;
  picture->noise = s;
  picture->jumpPairs = 0;
  for (double& ph : picture->phase) ph = double(NextNoise(&picture->noise) % 10000u) / 10000.0 * kTwoPi;
  BuildToneTable(picture, kBeamGammaDefault);
}

BeamShape BeamShapeAt(const BeamPicture* picture, double seconds) {
  const double* ph = picture->phase;
  auto wave = [&](double period, int k) { return std::sin(kTwoPi * seconds / period + ph[k]); };
  BeamShape b;
  // Slow drift plus a faster, smaller wobble: about a pixel per frame at most.
  b.cx = 320.0 + 60.0 * wave(19.0, 0) + 12.0 * wave(6.1, 1);
  b.cy = 240.0 + 45.0 * wave(15.0, 2) + 10.0 * wave(4.7, 3);
  b.wx = 48.0 + 8.0 * wave(11.0, 4);
  b.wy = 34.0 + 6.0 * wave(9.3, 5);
  b.peak = 160.0 + 10.0 * wave(7.0, 6);
  return b;
}

namespace {

// What one frame's exposure gives: the light at the beam's peak (in level
// steps), the Gaussian's factor along y, and the column where the Gaussian
// along x (picture->across) is largest (the first such).
struct Exposed {
  double light, ky;
  double dark;  // exponents below which a row's light rounds to 0 with room to spare
  int peak;
};

// Far from the beam's axis the Gaussian's factor is so small that it rounds to
// 0 whatever the last bits of exp() say; no need to work it out. exp(-1) is
// the margin: far more than any exp()'s error.
constexpr double kZeroMargin = 1.0;
// Below this exponent 65536 * exp() + 0.5 stays under 1: ln(2^-17) - margin.
constexpr double kAcrossZero = -11.78 - kZeroMargin;

// Row y's light in level steps; a pixel's beam is across * down / 65536.
uint32_t RowLight(const Exposed& e, double cy, int y) {
  const double d = y - cy;
  if (e.ky * d * d < e.dark) return 0;
  double rowLight = e.light * std::exp(e.ky * d * d);
  if (rowLight > 4.0e9) rowLight = 4.0e9;
  return uint32_t(rowLight + 0.5);
}

// One pixel with beam light: the dark level, the beam and the noise, then the tone.
uint32_t LitWordWithNoise(const BeamPicture* p, uint32_t across, uint32_t down, int noise) {
  const uint64_t beam = (uint64_t(across) * down) >> 16;
  int64_t level = int64_t(beam) + kDarkLevel + noise;
  if (level < 0) level = 0;
  if (level > kBeamFullScale) level = kBeamFullScale;
  return GreyWord(p->tone[level]);
}

uint32_t LitWord(const BeamPicture* p, uint32_t across, uint32_t down, int noiseSum) {
  return LitWordWithNoise(p, across, down, NoiseOf(noiseSum));
}

// The frame one pixel at a time, every pixel by the whole formula.
void PlainRows(BeamPicture* picture, const Exposed& e, double cy, uint8_t* top, int width, int height, long stride) {
  uint32_t noise = picture->noise;
  for (int y = 0; y < height; y++) {
    const uint32_t down = RowLight(e, cy, y);
    uint8_t* out = top + long(y) * stride;
    uint32_t bits = 0;
    for (int x = 0; x < width; x++) {
      if ((x & 1) == 0) bits = NextNoise(&noise);
      StoreWord(out + 4 * x, LitWord(picture, picture->across[x], down, int(bits & 0xFF) + int((bits >> 8) & 0xFF)));
      bits >>= 16;
    }
  }
  picture->noise = noise;
}

// The noise generator is linear over the bits of its state, so n steps of it
// are a 32 x 32 bit matrix, kept here as the images of the 32 one-bit states.
struct BitMatrix {
  uint32_t col[32];
};

uint32_t Apply(const BitMatrix& m, uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; i++)
    if ((v >> i) & 1) r ^= m.col[i];
  return r;
}

BitMatrix Compose(const BitMatrix& a, const BitMatrix& b) {
  BitMatrix c;
  for (int i = 0; i < 32; i++) c.col[i] = Apply(a, b.col[i]);
  return c;
}

// The jump tables for rows of `pairs` noise words.
void BuildJump(BeamPicture* p, int pairs) {
  BitMatrix step, result;
  for (int i = 0; i < 32; i++) {
    uint32_t state = 1u << i;
    step.col[i] = NextNoise(&state);
    result.col[i] = 1u << i;
  }
  for (int n = pairs; n > 0; n >>= 1) {
    if (n & 1) result = Compose(step, result);
    step = Compose(step, step);
  }
  for (int b = 0; b < 4; b++) {
    for (int v = 0; v < 256; v++) {
      uint32_t t = 0;
      for (int k = 0; k < 8; k++)
        if ((v >> k) & 1) t ^= result.col[8 * b + k];
      p->jump[b][v] = t;
    }
  }
  p->jumpPairs = pairs;
}

// The noise state at the start of the next row.
uint32_t NextRowState(const BeamPicture* p, uint32_t s) {
  return p->jump[0][s & 0xFF] ^ p->jump[1][(s >> 8) & 0xFF] ^ p->jump[2][(s >> 16) & 0xFF] ^ p->jump[3][s >> 24];
}

// One row of the frame: where it goes, its light, and the columns the beam
// lights in it, [litFrom, litTo): around the Gaussian's peak, where
// across * down reaches one level step (65536). Every other pixel is the dark
// level plus noise.
struct RowPlan {
  uint8_t* out;
  uint32_t down;
  int litFrom, litTo;
};

RowPlan PlanRow(const BeamPicture* p, const Exposed& e, double cy, uint8_t* top, long stride, int width, int y) {
  RowPlan r{top + long(y) * stride, RowLight(e, cy, y), e.peak, e.peak};
  if (r.down > 0) {
    const uint64_t need = (65536u + uint64_t(r.down) - 1) / r.down;
    while (r.litTo < width && p->across[r.litTo] >= need) r.litTo++;
    while (r.litTo > e.peak && r.litFrom > 0 && p->across[r.litFrom - 1] >= need) r.litFrom--;
  }
  return r;
}

// The word of pixel x of a row, from the sum of its two noise bytes.
uint32_t PixelWord(const BeamPicture* p, const RowPlan& r, int x, int noiseSum) {
  return x >= r.litFrom && x < r.litTo ? LitWord(p, p->across[x], r.down, noiseSum) : p->dark[noiseSum];
}

// Rows y to y + kRows - 1 side by side, row k from the noise state state[k].
// Most pixel pairs lie wholly outside the beam and come from the dark table;
// the loop keeps everything in locals so that the stores into the frame
// cannot be taken to change the tables.
template <int kRows>
void FastRowGroup(const BeamPicture* p, const RowPlan* rows, int x0, int width, uint32_t* state) {
  const uint32_t* __restrict dark = p->dark;
  uint8_t* __restrict out[kRows];
  int from[kRows], to[kRows];
  uint32_t s[kRows];
  for (int k = 0; k < kRows; k++) {
    out[k] = rows[k].out;
    from[k] = rows[k].litFrom;
    to[k] = rows[k].litTo;
    s[k] = state[k];
  }
  const int even = width & ~1;
  for (int x = x0; x < even; x += 2) {
    for (int k = 0; k < kRows; k++) {
      const uint32_t bits = NextNoise(&s[k]);
      const int sum0 = int(bits & 0xFF) + int((bits >> 8) & 0xFF);
      const int sum1 = int((bits >> 16) & 0xFF) + int(bits >> 24);
      uint32_t w0, w1;
      if (x + 1 < from[k] || x >= to[k]) {
        w0 = dark[sum0];
        w1 = dark[sum1];
      } else {
        w0 = PixelWord(p, rows[k], x, sum0);
        w1 = PixelWord(p, rows[k], x + 1, sum1);
      }
      StoreWord(out[k] + 4 * x, w0);
      StoreWord(out[k] + 4 * (x + 1), w1);
    }
  }
  for (int k = 0; k < kRows; k++) {
    if (even < width) {
      const uint32_t bits = NextNoise(&s[k]);
      StoreWord(out[k] + 4 * even, PixelWord(p, rows[k], even, int(bits & 0xFF) + int((bits >> 8) & 0xFF)));
    }
    state[k] = s[k];
  }
}

#if BEAM_PICTURE_SSE2
// One step of the noise generator in each 32-bit lane.
inline __m128i NextNoise4(__m128i x) {
  x = _mm_xor_si128(x, _mm_slli_epi32(x, 13));
  x = _mm_xor_si128(x, _mm_srli_epi32(x, 17));
  return _mm_xor_si128(x, _mm_slli_epi32(x, 5));
}

// Four rows side by side, row k in lane k, four pixels of each per pass (two
// noise words per row): sixteen noise indices at a time climb the dark
// staircase, and the few pixels the beam lights are then written over one by
// one. Answers the column where it stopped (width rounded down to 4), with the
// rows' noise states at that column in state.
int FourRowsSse2(const BeamPicture* p, const RowPlan* rows, int width, uint32_t* state) {
  // The steps in fours, padded with indices no pixel exceeds; the four
  // compares of a group are independent, so they overlap.
  const int steps = (p->darkSteps + 3) & ~3;
  __m128i step[sizeof p->darkStep];
  for (int j = 0; j < steps; j++) step[j] = _mm_set1_epi8(char(j < p->darkSteps ? p->darkStep[j] : kNoiseIndices - 1));
  const __m128i base = _mm_set1_epi8(char(p->darkBase));
  const __m128i lowBytes = _mm_set1_epi16(0x00FF), one = _mm_set1_epi16(1), grey = _mm_set1_epi32(0x00FFFFFF);
  uint8_t* __restrict out[4];
  int litFrom = width, litTo = 0;  // the columns any of the four rows' beam reaches
  for (int k = 0; k < 4; k++) {
    out[k] = rows[k].out;
    if (rows[k].litFrom < rows[k].litTo) {
      if (rows[k].litFrom < litFrom) litFrom = rows[k].litFrom;
      if (rows[k].litTo > litTo) litTo = rows[k].litTo;
    }
  }
  __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const int end = width & ~3;
  for (int x = 0; x < end; x += 4) {
    const __m128i a = NextNoise4(s);
    s = NextNoise4(a);
    // 16-bit lanes: the sums of the low and of the high two bytes of each word.
    const __m128i sumA = _mm_add_epi16(_mm_and_si128(a, lowBytes), _mm_srli_epi16(a, 8));
    const __m128i sumB = _mm_add_epi16(_mm_and_si128(s, lowBytes), _mm_srli_epi16(s, 8));
    const __m128i indexA = _mm_srli_epi16(_mm_add_epi16(sumA, one), kNoiseShift);
    const __m128i indexB = _mm_srli_epi16(_mm_add_epi16(sumB, one), kNoiseShift);
    // Bytes: row 0's four pixels, then row 1's, row 2's and row 3's.
    const __m128i index = _mm_packus_epi16(_mm_unpacklo_epi32(indexA, indexB), _mm_unpackhi_epi32(indexA, indexB));
    __m128i level = base;
    for (int j = 0; j < steps; j += 4) {
      const __m128i up01 = _mm_add_epi8(_mm_cmpgt_epi8(index, step[j]), _mm_cmpgt_epi8(index, step[j + 1]));
      const __m128i up23 = _mm_add_epi8(_mm_cmpgt_epi8(index, step[j + 2]), _mm_cmpgt_epi8(index, step[j + 3]));
      level = _mm_sub_epi8(level, _mm_add_epi8(up01, up23));
    }
    const __m128i lo = _mm_unpacklo_epi8(level, level), hi = _mm_unpackhi_epi8(level, level);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + 4 * x), _mm_and_si128(_mm_unpacklo_epi16(lo, lo), grey));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + 4 * x), _mm_and_si128(_mm_unpackhi_epi16(lo, lo), grey));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + 4 * x), _mm_and_si128(_mm_unpacklo_epi16(hi, hi), grey));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + 4 * x), _mm_and_si128(_mm_unpackhi_epi16(hi, hi), grey));
    if (x + 4 > litFrom && x < litTo) {
      alignas(16) uint8_t noiseIndex[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(noiseIndex), index);
      for (int k = 0; k < 4; k++) {
        const int from = rows[k].litFrom > x ? rows[k].litFrom : x;
        const int to = rows[k].litTo < x + 4 ? rows[k].litTo : x + 4;
        for (int c = from; c < to; c++) {
          const int noise = int(noiseIndex[4 * k + c - x]) - kNoiseIndexBias;
          StoreWord(out[k] + 4 * c, LitWordWithNoise(p, p->across[c], rows[k].down, noise));
        }
      }
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s);
  return end;
}
#endif

#if BEAM_PICTURE_AVX2
BEAM_PICTURE_TARGET_AVX2 inline __m256i NextNoise8(__m256i x) {
  x = _mm256_xor_si256(x, _mm256_slli_epi32(x, 13));
  x = _mm256_xor_si256(x, _mm256_srli_epi32(x, 17));
  return _mm256_xor_si256(x, _mm256_slli_epi32(x, 5));
}

BEAM_PICTURE_TARGET_AVX2 inline void StoreRows(uint8_t* upper, uint8_t* lower, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(upper), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lower), _mm256_extracti128_si256(v, 1));
}

// FourRowsSse2 for eight rows: every step works within 128-bit halves, so
// the low half draws rows 0 to 3 exactly as there and the high half rows 4 to 7.
BEAM_PICTURE_TARGET_AVX2 int EightRowsAvx2(const BeamPicture* p, const RowPlan* rows, int width, uint32_t* state) {
  const int steps = (p->darkSteps + 3) & ~3;
  __m256i step[sizeof p->darkStep];
  for (int j = 0; j < steps; j++) step[j] = _mm256_set1_epi8(char(j < p->darkSteps ? p->darkStep[j] : kNoiseIndices - 1));
  const __m256i base = _mm256_set1_epi8(char(p->darkBase));
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF), one = _mm256_set1_epi16(1);
  const __m256i grey = _mm256_set1_epi32(0x00FFFFFF);
  uint8_t* __restrict out[8];
  int litFrom = width, litTo = 0;
  for (int k = 0; k < 8; k++) {
    out[k] = rows[k].out;
    if (rows[k].litFrom < rows[k].litTo) {
      if (rows[k].litFrom < litFrom) litFrom = rows[k].litFrom;
      if (rows[k].litTo > litTo) litTo = rows[k].litTo;
    }
  }
  __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state));
  const int end = width & ~3;
  for (int x = 0; x < end; x += 4) {
    const __m256i a = NextNoise8(s);
    s = NextNoise8(a);
    const __m256i sumA = _mm256_add_epi16(_mm256_and_si256(a, lowBytes), _mm256_srli_epi16(a, 8));
    const __m256i sumB = _mm256_add_epi16(_mm256_and_si256(s, lowBytes), _mm256_srli_epi16(s, 8));
    const __m256i indexA = _mm256_srli_epi16(_mm256_add_epi16(sumA, one), kNoiseShift);
    const __m256i indexB = _mm256_srli_epi16(_mm256_add_epi16(sumB, one), kNoiseShift);
    // Bytes: rows 0 to 3, four pixels each, then rows 4 to 7.
    const __m256i index =
        _mm256_packus_epi16(_mm256_unpacklo_epi32(indexA, indexB), _mm256_unpackhi_epi32(indexA, indexB));
    __m256i level = base;
    for (int j = 0; j < steps; j += 4) {
      const __m256i up01 = _mm256_add_epi8(_mm256_cmpgt_epi8(index, step[j]), _mm256_cmpgt_epi8(index, step[j + 1]));
      const __m256i up23 =
          _mm256_add_epi8(_mm256_cmpgt_epi8(index, step[j + 2]), _mm256_cmpgt_epi8(index, step[j + 3]));
      level = _mm256_sub_epi8(level, _mm256_add_epi8(up01, up23));
    }
    const __m256i lo = _mm256_unpacklo_epi8(level, level), hi = _mm256_unpackhi_epi8(level, level);
    StoreRows(out[0] + 4 * x, out[4] + 4 * x, _mm256_and_si256(_mm256_unpacklo_epi16(lo, lo), grey));
    StoreRows(out[1] + 4 * x, out[5] + 4 * x, _mm256_and_si256(_mm256_unpackhi_epi16(lo, lo), grey));
    StoreRows(out[2] + 4 * x, out[6] + 4 * x, _mm256_and_si256(_mm256_unpacklo_epi16(hi, hi), grey));
    StoreRows(out[3] + 4 * x, out[7] + 4 * x, _mm256_and_si256(_mm256_unpackhi_epi16(hi, hi), grey));
    if (x + 4 > litFrom && x < litTo) {
      alignas(32) uint8_t noiseIndex[32];
      _mm256_store_si256(reinterpret_cast<__m256i*>(noiseIndex), index);
      for (int k = 0; k < 8; k++) {
        const int from = rows[k].litFrom > x ? rows[k].litFrom : x;
        const int to = rows[k].litTo < x + 4 ? rows[k].litTo : x + 4;
        for (int c = from; c < to; c++) {
          const int noise = int(noiseIndex[4 * k + c - x]) - kNoiseIndexBias;
          StoreWord(out[k] + 4 * c, LitWordWithNoise(p, p->across[c], rows[k].down, noise));
        }
      }
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(state), s);
  _mm256_zeroupper();
  return end;
}
#endif

SimdLevelSetting g_simd_level{BEAM_PICTURE_SSE2 != 0, BEAM_PICTURE_AVX2 != 0};

int SimdLevel() { return g_simd_level.Get(); }

// Rows y to y + kSide - 1 of the frame side by side, each from its own noise
// state, the first from *noise; leaves in *noise the state after them.
template <int kSide, typename Dark>
void RowGroup(BeamPicture* picture, const Exposed& e, double cy, uint8_t* top, int width, long stride, int y,
              uint32_t* noise, Dark dark) {
  RowPlan rows[kSide];
  uint32_t state[kSide];
  for (int k = 0; k < kSide; k++) {
    rows[k] = PlanRow(picture, e, cy, top, stride, width, y + k);
    state[k] = k == 0 ? *noise : NextRowState(picture, state[k - 1]);
  }
  const int x = dark(picture, rows, width, state);
  FastRowGroup<kSide>(picture, rows, x, width, state);
  *noise = state[kSide - 1];
}

int NoDarkRun(const BeamPicture*, const RowPlan*, int, uint32_t*) { return 0; }

// The same frame as PlainRows. The generator's steps depend on each other
// within a row, so several rows are drawn side by side, each from its own
// noise state (found with the jump tables), and their steps overlap: eight
// rows at a time with AVX2, else four.
void FastRows(BeamPicture* picture, const Exposed& e, double cy, uint8_t* top, int width, int height, long stride) {
  const int pairs = (width + 1) / 2;
  if (picture->jumpPairs != pairs) BuildJump(picture, pairs);
  const int level = picture->darkSteps >= 0 ? SimdLevel() : 0;
  uint32_t noise = picture->noise;
  int y = 0;
#if BEAM_PICTURE_AVX2
  if (level >= 2) {
    for (; y + 8 <= height; y += 8) RowGroup<8>(picture, e, cy, top, width, stride, y, &noise, EightRowsAvx2);
  }
#endif
#if BEAM_PICTURE_SSE2
  if (level >= 1) {
    for (; y + 4 <= height; y += 4) RowGroup<4>(picture, e, cy, top, width, stride, y, &noise, FourRowsSse2);
  }
#endif
  for (; y + 4 <= height; y += 4) RowGroup<4>(picture, e, cy, top, width, stride, y, &noise, NoDarkRun);
  (void)level;
  for (; y < height; y++) {
    const RowPlan row = PlanRow(picture, e, cy, top, stride, width, y);
    FastRowGroup<1>(picture, &row, 0, width, &noise);
  }
  picture->noise = noise;
}

int Render(BeamPicture* picture, const BeamShape& shape, long gamma, long exposure, uint32_t frameNumber,
           uint8_t* top, int width, int height, long stride, bool plain) {
  if (!picture || !top || width <= 0 || height <= 0 || width > kBeamMaxWidth) return 1;
  if (stride < 4L * width && stride > -4L * width) return 1;
  if (!(shape.wx > 0.0) || !(shape.wy > 0.0)) return 1;
  gamma = Clamp(gamma, kBeamGammaMin, kBeamGammaMax);
  exposure = Clamp(exposure, kBeamExposureMin, kBeamExposureMax);
  if (picture->lutGamma != gamma) BuildToneTable(picture, gamma);

  // Each exposure step doubles the light that reaches the sensor.
  Exposed e;
  e.light = shape.peak * kBeamLevelSteps * std::ldexp(1.0, int(exposure - kBeamExposureDefault));
  e.ky = -2.0 / (shape.wy * shape.wy);
  // Light * exp() + 0.5 stays under 1 below ln(0.5 / light); NaN when there is
  // no light, and then every row is worked out.
  e.dark = std::log(0.5 / e.light) - kZeroMargin;
  e.peak = 0;
  const double kx = -2.0 / (shape.wx * shape.wx);
  for (int x = 0; x < width; x++) {
    const double d = x - shape.cx;
    const double exponent = kx * d * d;
    picture->across[x] = exponent < kAcrossZero ? 0 : uint32_t(65536.0 * std::exp(exponent) + 0.5);
    if (picture->across[x] > picture->across[e.peak]) e.peak = x;
  }
  if (plain) {
    PlainRows(picture, e, shape.cy, top, width, height, stride);
  } else {
    FastRows(picture, e, shape.cy, top, width, height, stride);
  }

  if (width >= kBeamStampPixels) {
    StampBeamRow(top, kBeamTopRow, frameNumber);
    StampBeamRow(top + long(height - 1) * stride, kBeamBottomRow, frameNumber);
  }
  return 0;
}

}  // namespace

int RenderBeamFrame(BeamPicture* picture, const BeamShape& shape, long gamma, long exposure, uint32_t frameNumber,
                    uint8_t* top, int width, int height, long stride) {
  return Render(picture, shape, gamma, exposure, frameNumber, top, width, height, stride, false);
}

int ReferenceRenderBeamFrame(BeamPicture* picture, const BeamShape& shape, long gamma, long exposure,
                             uint32_t frameNumber, uint8_t* top, int width, int height, long stride) {
  return Render(picture, shape, gamma, exposure, frameNumber, top, width, height, stride, true);
}

int BeamPictureSimdLevel() { return SimdLevel(); }

int BeamPictureLimitSimdLevel(int highest) { return g_simd_level.Limit(highest); }

void StampBeamRow(uint8_t* row, BeamStampRow which, uint32_t frameNumber) {
  for (int i = 0; i < 3; i++) {
    for (int c = 0; c < 3; c++) row[4 * i + c] = kSignature[which][i][c];
    row[4 * i + 3] = 0;
  }
  for (int k = 0; k < 8; k++) {
    const uint8_t v = uint8_t(8 + ((frameNumber >> (28 - 4 * k)) & 0xF));
    uint8_t* px = row + 4 * (3 + k);
    px[0] = px[1] = px[2] = v;
    px[3] = 0;
  }
}

bool ReadBeamStamp(const uint8_t* row, BeamStampRow which, uint32_t* frameNumber) {
  for (int i = 0; i < 3; i++) {
    for (int c = 0; c < 3; c++) {
      if (row[4 * i + c] != kSignature[which][i][c]) return false;
    }
  }
  uint32_t n = 0;
  for (int k = 0; k < 8; k++) {
    const uint8_t* px = row + 4 * (3 + k);
    if (px[0] < 8 || px[0] > 23 || px[1] != px[0] || px[2] != px[0]) return false;
    n = (n << 4) | uint32_t(px[0] - 8);
  }
  if (frameNumber) *frameNumber = n;
  return true;
}
