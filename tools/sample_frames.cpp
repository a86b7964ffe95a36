// Writes sample camera frames for replay and for trying the analysis: the
// simulated camera's dark frame (sensor offset, read noise, row stamps) with
// an elliptical Gaussian beam of known size and tilt added, as 640 x 480
// 24-bit BMP files. A file named beam-dAxB-tiltT.bmp holds a beam whose
// second-moment (D4 sigma) diameters are A and B pixels (twice its 1/e^2
// radii), its major axis turned T degrees counter-clockwise as seen on the
// screen. Built natively; tools/package runs it.
//
//   beam-sample-frames OUTPUT_FOLDER
#include "capture/pure/beam_picture.h"
#include "image/pure/dib_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

struct Sample {
  const char* name;
  double cx, cy;    // centre, pixels from the top-left corner
  double wx, wy;    // 1/e^2 radii along the beam's own axes
  double degrees;   // major axis, counter-clockwise from +x on the screen
  double peak;      // levels above the dark level; above ~245 it saturates
};

const Sample kSamples[] = {
    {"beam-d48", 320.0, 240.0, 24.0, 24.0, 0.0, 180.0},
    {"beam-d120x60-tilt30", 300.0, 250.0, 60.0, 30.0, 30.0, 170.0},
    {"beam-d180x90-tilt-60", 340.0, 230.0, 90.0, 45.0, -60.0, 160.0},
    {"beam-d280x200-tilt10", 320.0, 240.0, 140.0, 100.0, 10.0, 150.0},
    {"beam-d80x60-saturated", 330.0, 235.0, 40.0, 30.0, 0.0, 400.0},
};

// 0x00RRGGBB words, top row first; `seed` also goes into the row stamps.
void Render(const Sample& s, uint32_t seed, std::vector<uint32_t>* frame) {
  static BeamPicture picture;  // large tables: not on the stack
  BeamPictureInit(&picture, seed);
  std::vector<uint8_t> dark(size_t(kWidth) * kHeight * 4);
  // No light at all: the camera's offset, noise and stamps only.
  const BeamShape none{kWidth / 2.0, kHeight / 2.0, 1.0, 1.0, 0.0};
  RenderBeamFrame(&picture, none, kBeamGammaDefault, kBeamExposureDefault, seed, dark.data(), kWidth, kHeight,
                  4L * kWidth);
  const double c = std::cos(s.degrees * kPi / 180.0), sn = std::sin(s.degrees * kPi / 180.0);
  frame->resize(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      const double dx = x - s.cx, dy = s.cy - y;  // rows run downwards; angles are as seen
      const double u = dx * c + dy * sn, v = -dx * sn + dy * c;
      const double light = s.peak * std::exp(-2.0 * (u * u / (s.wx * s.wx) + v * v / (s.wy * s.wy)));
      const size_t i = size_t(y) * kWidth + size_t(x);
      const long add = std::lround(light);
      uint32_t word = 0;
      for (int k = 0; k < 3; k++) {  // blue, green, red: stamps keep their colours
        const long level = std::min(255L, long(dark[4 * i + size_t(k)]) + add);
        word |= uint32_t(level) << (8 * k);
      }
      (*frame)[i] = word;
    }
  }
}

bool WriteBmp(const std::string& path, const std::vector<uint32_t>& frame) {
  const uint32_t dib = PackedDibSize(kWidth, kHeight, 32);
  std::vector<uint8_t> file(14 + size_t(dib));
  const uint32_t size = uint32_t(file.size()), offset = 14 + 40;
  const uint8_t header[14] = {'B', 'M', uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                              0, 0, 0, 0, uint8_t(offset), 0, 0, 0};
  std::copy(header, header + 14, file.begin());
  if (WritePackedDib(reinterpret_cast<const uint8_t*>(frame.data()), kWidth, kHeight, 4 * size_t(kWidth), 32,
                     nullptr, file.data() + 14, dib) != 0) {
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: beam-sample-frames OUTPUT_FOLDER\n");
    return 2;
  }
  std::vector<uint32_t> frame;
  uint32_t seed = 1;
  for (const Sample& s : kSamples) {
    Render(s, seed++, &frame);
    const std::string path = std::string(argv[1]) + "/" + s.name + ".bmp";
    if (!WriteBmp(path, frame)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
