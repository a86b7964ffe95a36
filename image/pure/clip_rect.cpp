#include "image/pure/clip_rect.h"

#include <algorithm>
#include <cstdint>

namespace {

// The far edge x + extent kept within 0..limit, computed without overflow.
int FarEdge(int start, int extent, int limit) {
  return int(std::clamp<int64_t>(int64_t(start) + extent, 0, std::max(limit, 0)));
}

}  // namespace

PixelRect ClipToImage(int x, int y, int width, int height, int image_width, int image_height) {
  return PixelRect{std::max(x, 0), std::max(y, 0), FarEdge(x, width, image_width), FarEdge(y, height, image_height)};
}
