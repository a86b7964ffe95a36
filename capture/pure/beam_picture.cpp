#include "capture/pure/beam_picture.h"

#include <cmath>
#include <cstring>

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

namespace {

// What one frame's exposure gives: the light at the beam's peak (in level
// steps), the Gaussian's factor along y, and the column where the Gaussian
// along x (picture->across) is largest (the first such).
struct Exposed {
  double light, ky;
  int peak;
};

// Row y's light in level steps; a pixel's beam is across * down / 65536.
uint32_t RowLight(const Exposed& e, double cy, int y) {
  const double d = y - cy;
  double rowLight = e.light * std::exp(e.ky * d * d);
  if (rowLight > 4.0e9) rowLight = 4.0e9;
  return uint32_t(rowLight + 0.5);
}

// One pixel with beam light: the dark level, the beam and the noise, then the tone.
uint32_t LitWord(const BeamPicture* p, uint32_t across, uint32_t down, int noiseSum) {
  const uint64_t beam = (uint64_t(across) * down) >> 16;
  int64_t level = int64_t(beam) + kDarkLevel + NoiseOf(noiseSum);
  if (level < 0) level = 0;
  if (level > kBeamFullScale) level = kBeamFullScale;
  return GreyWord(p->tone[level]);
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

// The same frame, with the pixels the beam does not reach (most of them)
// taken from the dark table.
void FastRows(BeamPicture* picture, const Exposed& e, double cy, uint8_t* top, int width, int height, long stride) {
  uint32_t noise = picture->noise;
  const uint32_t* dark = picture->dark;
  const uint32_t* across = picture->across;
  for (int y = 0; y < height; y++) {
    const uint32_t down = RowLight(e, cy, y);
    // The columns the beam lights in this row, [litFrom, litTo): around the
    // Gaussian's peak, where across * down reaches one level step (65536).
    int litFrom = e.peak, litTo = e.peak;
    if (down > 0) {
      const uint64_t need = (65536u + uint64_t(down) - 1) / down;
      while (litTo < width && across[litTo] >= need) litTo++;
      while (litTo > e.peak && litFrom > 0 && across[litFrom - 1] >= need) litFrom--;
    }
    uint8_t* out = top + long(y) * stride;
    for (int x = 0; x < width; x += 2) {
      const uint32_t bits = NextNoise(&noise);
      const int sum0 = int(bits & 0xFF) + int((bits >> 8) & 0xFF);
      const int sum1 = int((bits >> 16) & 0xFF) + int(bits >> 24);
      const bool lit0 = x >= litFrom && x < litTo;
      StoreWord(out + 4 * x, lit0 ? LitWord(picture, across[x], down, sum0) : dark[sum0]);
      if (x + 1 == width) break;
      const bool lit1 = x + 1 >= litFrom && x + 1 < litTo;
      StoreWord(out + 4 * (x + 1), lit1 ? LitWord(picture, across[x + 1], down, sum1) : dark[sum1]);
    }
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
  e.peak = 0;
  const double kx = -2.0 / (shape.wx * shape.wx);
  for (int x = 0; x < width; x++) {
    const double d = x - shape.cx;
    picture->across[x] = uint32_t(65536.0 * std::exp(kx * d * d) + 0.5);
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
