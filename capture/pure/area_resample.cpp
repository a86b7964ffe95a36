#include "capture/pure/area_resample.h"

#include <vector>

namespace {

// Measured in units of 1 / (srcSide * dstSide) of the picture's side, input
// pixel i spans [i * dstSide, (i + 1) * dstSide) and output pixel k spans
// [k * srcSide, (k + 1) * srcSide): the shares are whole numbers, and the
// shares of one output pixel add up to srcSide.
struct Share {
  int source;
  uint32_t weight;
};

// For each output pixel along one side: its first share's index in `shares`.
void MakeShares(int srcSide, int dstSide, std::vector<Share>* shares, std::vector<size_t>* first) {
  first->assign(size_t(dstSide) + 1, 0);
  for (int k = 0; k < dstSide; k++) {
    (*first)[size_t(k)] = shares->size();
    const int64_t from = int64_t(k) * srcSide, to = from + srcSide;
    for (int64_t i = from / dstSide; i < srcSide && i * dstSide < to; i++) {
      const int64_t lo = i * dstSide > from ? i * dstSide : from;
      const int64_t hi = (i + 1) * dstSide < to ? (i + 1) * dstSide : to;
      if (hi > lo) shares->push_back(Share{int(i), uint32_t(hi - lo)});
    }
  }
  (*first)[size_t(dstSide)] = shares->size();
}

}  // namespace

int ResampleByArea(const uint32_t* src, int srcWidth, int srcHeight, size_t srcStride, uint32_t* dst, int dstWidth,
                   int dstHeight, size_t dstStride) {
  if (!src || !dst) return 1;
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return 1;
  if (srcWidth > kResampleMaxSide || srcHeight > kResampleMaxSide || dstWidth > kResampleMaxSide ||
      dstHeight > kResampleMaxSide)
    return 1;
  if (srcStride < size_t(srcWidth) || dstStride < size_t(dstWidth)) return 1;

  std::vector<Share> across, down;
  std::vector<size_t> acrossFirst, downFirst;
  MakeShares(srcWidth, dstWidth, &across, &acrossFirst);
  MakeShares(srcHeight, dstHeight, &down, &downFirst);

  // One input row averaged across (sums up to 255 * srcWidth per channel),
  // kept while the next output row still needs it.
  std::vector<uint32_t> row(size_t(dstWidth) * 3);
  int rowOf = -1;
  std::vector<uint64_t> sum(size_t(dstWidth) * 3);
  const uint64_t whole = uint64_t(srcWidth) * uint64_t(srcHeight);
  for (int y = 0; y < dstHeight; y++) {
    for (uint64_t& s : sum) s = 0;
    for (size_t d = downFirst[size_t(y)]; d < downFirst[size_t(y) + 1]; d++) {
      const int j = down[d].source;
      if (j != rowOf) {
        const uint32_t* in = src + size_t(j) * srcStride;
        for (int x = 0; x < dstWidth; x++) {
          uint32_t b = 0, g = 0, r = 0;
          for (size_t a = acrossFirst[size_t(x)]; a < acrossFirst[size_t(x) + 1]; a++) {
            const uint32_t p = in[across[a].source], w = across[a].weight;
            b += (p & 0xFF) * w;
            g += (p >> 8 & 0xFF) * w;
            r += (p >> 16 & 0xFF) * w;
          }
          row[size_t(x) * 3] = b;
          row[size_t(x) * 3 + 1] = g;
          row[size_t(x) * 3 + 2] = r;
        }
        rowOf = j;
      }
      const uint64_t w = down[d].weight;
      for (size_t c = 0; c < row.size(); c++) sum[c] += uint64_t(row[c]) * w;
    }
    uint32_t* out = dst + size_t(y) * dstStride;
    for (int x = 0; x < dstWidth; x++) {
      const uint64_t* s = &sum[size_t(x) * 3];
      const uint32_t b = uint32_t((s[0] + whole / 2) / whole);
      const uint32_t g = uint32_t((s[1] + whole / 2) / whole);
      const uint32_t r = uint32_t((s[2] + whole / 2) / whole);
      out[x] = r << 16 | g << 8 | b;
    }
  }
  return 0;
}
