#include "capture/pure/beam_picture.h"

#include <cmath>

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

void BuildToneTable(BeamPicture* p, long gamma) {
  const double exponent = double(gamma) / 100.0;
  p->tone[0] = 0;
  for (int i = 1; i <= kBeamFullScale; i++) {
    const double v = 255.0 * std::pow(double(i) / kBeamFullScale, exponent);
    p->tone[i] = uint8_t(v + 0.5);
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

int RenderBeamFrame(BeamPicture* picture, const BeamShape& shape, long gamma, long exposure,
                    uint32_t frameNumber, uint8_t* top, int width, int height, long stride) {
  if (!picture || !top || width <= 0 || height <= 0 || width > kBeamMaxWidth) return 1;
  if (stride < 4L * width && stride > -4L * width) return 1;
  if (!(shape.wx > 0.0) || !(shape.wy > 0.0)) return 1;
  gamma = Clamp(gamma, kBeamGammaMin, kBeamGammaMax);
  exposure = Clamp(exposure, kBeamExposureMin, kBeamExposureMax);
  if (picture->lutGamma != gamma) BuildToneTable(picture, gamma);

  // Each exposure step doubles the light that reaches the sensor.
  const double light = shape.peak * kBeamLevelSteps * std::ldexp(1.0, int(exposure - kBeamExposureDefault));
  const double kx = -2.0 / (shape.wx * shape.wx);
  const double ky = -2.0 / (shape.wy * shape.wy);
  for (int x = 0; x < width; x++) {
    const double d = x - shape.cx;
    picture->across[x] = uint32_t(65536.0 * std::exp(kx * d * d) + 0.5);
  }

  uint32_t noise = picture->noise;
  const uint8_t* tone = picture->tone;
  for (int y = 0; y < height; y++) {
    const double d = y - shape.cy;
    double rowLight = light * std::exp(ky * d * d);
    if (rowLight > 4.0e9) rowLight = 4.0e9;
    const uint32_t down = uint32_t(rowLight + 0.5);
    uint8_t* out = top + long(y) * stride;
    uint32_t bits = 0;
    for (int x = 0; x < width; x++) {
      if ((x & 1) == 0) bits = NextNoise(&noise);
      // Triangular read noise from two random bytes.
      const int n = (int((bits >> 0) & 0xFF) + int((bits >> 8) & 0xFF) - 255) >> kNoiseShift;
      bits >>= 16;
      const uint64_t beam = (uint64_t(picture->across[x]) * down) >> 16;
      int64_t level = int64_t(beam) + kDarkLevel + n;
      if (level < 0) level = 0;
      if (level > kBeamFullScale) level = kBeamFullScale;
      const uint8_t v = tone[level];
      out[0] = v;
      out[1] = v;
      out[2] = v;
      out[3] = 0;
      out += 4;
    }
  }
  picture->noise = noise;

  if (width >= kBeamStampPixels) {
    StampBeamRow(top, kBeamTopRow, frameNumber);
    StampBeamRow(top + long(height - 1) * stride, kBeamBottomRow, frameNumber);
  }
  return 0;
}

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
