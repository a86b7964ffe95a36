// Frames per second of the simulated camera's picture generator.
#include "capture/pure/beam_picture.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

int main() {
  std::unique_ptr<BeamPicture> p(new BeamPicture);
  BeamPictureInit(p.get(), 1);
  std::vector<uint8_t> frame(640 * 480 * 4);
  const int frames = 200;
  unsigned check = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < frames; n++) {
    const BeamShape s = BeamShapeAt(p.get(), n / 30.0);
    RenderBeamFrame(p.get(), s, 100 + (n / 50) * 10, -6, uint32_t(n), frame.data() + 479 * 2560, 640, 480, -2560);
    check += frame[(n * 9973) % frame.size()];
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("beam picture 640x480: %.3f ms per frame (%.0f frames/s), check %u\n", ms / frames,
              frames * 1000.0 / ms, check);
  return 0;
}
