// Per-frame cost of the simulated camera's picture: the renderer the camera
// uses, at each instruction-set level the processor offers, against the plain
// one-pixel-at-a-time version, timed in turns (the machine is shared), after
// checking that all give the same frames. Exit code 1 when they differ.
#include "capture/pure/beam_picture.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Render = int (*)(BeamPicture*, const BeamShape&, long, long, uint32_t, uint8_t*, int, int, long);

// `frames` frames of a wandering beam, the gamma changing every 50; answers
// milliseconds per frame.
double Time(Render render, int first, int frames, std::vector<uint8_t>* frame) {
  std::unique_ptr<BeamPicture> p(new BeamPicture);
  BeamPictureInit(p.get(), 1);
  const auto start = std::chrono::steady_clock::now();
  for (int n = first; n < first + frames; n++) {
    const BeamShape s = BeamShapeAt(p.get(), n / 30.0);
    render(p.get(), s, 100 + (n / 50) * 10, -6, uint32_t(n), frame->data() + 479 * 2560, 640, 480, -2560);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

}  // namespace

int main() {
  const int top = BeamPictureLimitSimdLevel(99);
  std::vector<uint8_t> fast(640 * 480 * 4), plain(640 * 480 * 4);
  for (int level = 0; level <= top; level++) {
    BeamPictureLimitSimdLevel(level);
    std::unique_ptr<BeamPicture> a(new BeamPicture), b(new BeamPicture);
    BeamPictureInit(a.get(), 1);
    BeamPictureInit(b.get(), 1);
    for (int n = 0; n < 300; n += 7) {
      const BeamShape s = BeamShapeAt(a.get(), n / 30.0);
      RenderBeamFrame(a.get(), s, n % 500, -13 + n % 13, uint32_t(n), fast.data(), 640, 480, 2560);
      ReferenceRenderBeamFrame(b.get(), s, n % 500, -13 + n % 13, uint32_t(n), plain.data(), 640, 480, 2560);
      if (fast != plain) {
        std::printf("beam picture: the renderer at level %d and the plain version differ at frame %d\n", level, n);
        return 1;
      }
    }
  }
  // best[level] for the renderer, best[3] for the plain version
  double best[4] = {1e9, 1e9, 1e9, 1e9};
  for (int block = 0; block < 5; block++) {
    for (int level = 0; level <= top; level++) {
      BeamPictureLimitSimdLevel(level);
      const double t = Time(RenderBeamFrame, block * 60, 60, &fast);
      if (t < best[level]) best[level] = t;
    }
    const double t = Time(ReferenceRenderBeamFrame, block * 60, 60, &plain);
    if (t < best[3]) best[3] = t;
  }
  static const char* const kLevelNames[3] = {"plain C++", "SSE2", "AVX2"};
  std::printf("beam picture 640x480, best of 5 blocks, ms per frame:");
  for (int level = 0; level <= top; level++) std::printf(" %s %.3f,", kLevelNames[level], best[level]);
  std::printf(" plain version %.3f\n", best[3]);
  return 0;
}
