#include "capture/pure/frame_format.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One row. With SSE2, 16-byte streaming stores that bypass the cache: the
// frame is read next on another thread, some time later, and a frame-sized
// copy through the cache only pushes out what this thread uses next.
void CopyRow(uint8_t* dest, const uint8_t* src, long n) {
#if defined(__SSE2__)
  long i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(dest + i) & 15) != 0) {
    dest[i] = src[i];
    i++;
  }
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i + 48), d);
  }
  for (; i + 16 <= n; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  if (i < n) std::memcpy(dest + i, src + i, size_t(n - i));
#else
  std::memcpy(dest, src, size_t(n));
#endif
}

}  // namespace

long FlipRowsUpright(uint8_t* dest, long destCapacity, const uint8_t* src, long length, int height) {
  if (!dest || !src || height <= 0 || length <= 0 || destCapacity <= 0) return 0;
  const long row = length / height;
  if (row == 0) return 0;
  for (long i = 0; i < height; i++) {
    const long at = (height - 1 - i) * row;
    if (at >= destCapacity) continue;  // lands wholly past the end
    const long n = (destCapacity - at < row) ? destCapacity - at : row;
    CopyRow(dest + at, src + i * row, n);
  }
#if defined(__SSE2__)
  // Streaming stores are not ordered with later ones: all of them land
  // before whatever the caller stores next (the frame's publication).
  _mm_sfence();
#endif
  const long covered = row * height;
  return covered < destCapacity ? covered : destCapacity;
}

int64_t AvgTimePerFrameFor(double framesPerSecond) {
  if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond)) return 0;
  const double period = std::floor(10000000.0 / framesPerSecond + 0.5);
  if (!(period < 9.2e18)) return 0;
  return int64_t(period);
}
