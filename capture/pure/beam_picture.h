// The picture of the built-in simulated camera: a laser spot as a beam
// profiler sees it. An elliptical Gaussian (TEM00) beam wanders slowly in
// position and size over a dark sensor with an offset and read noise; the
// camera's exposure scales the light (saturating at 255) and its gamma
// encodes the result. Deterministic from a seed; no platform headers.
#pragma once

#include <cstdint>

constexpr int kBeamMaxWidth = 4096;
// Exposed light is kept in 1/16 steps of an output level: 0 to 255 * 16.
constexpr int kBeamLevelSteps = 16;
constexpr int kBeamFullScale = 255 * kBeamLevelSteps;

// The camera settings the picture follows, with their ranges and defaults.
constexpr long kBeamGammaMin = 0, kBeamGammaMax = 500, kBeamGammaDefault = 100;
constexpr long kBeamExposureMin = -13, kBeamExposureMax = -1, kBeamExposureDefault = -6;

struct BeamShape {
  double cx, cy;  // centre, in pixels from the top-left corner of a 640 x 480 frame
  double wx, wy;  // 1/e^2 radii along x and y, in pixels
  double peak;    // peak height above the dark level at the default exposure, in levels
};

struct BeamPicture {
  uint32_t noise;      // read-noise generator state (xorshift32, never 0)
  double phase[7];     // wander phases drawn from the seed
  long lutGamma;       // settings the tone table was built for
  uint8_t tone[kBeamFullScale + 1];  // exposed light -> encoded output level
  // The pixel word of a pixel without beam light, by the sum of its two noise
  // bytes: only the gamma changes it, so it is built with the tone table.
  uint32_t dark[511];
  // The same dark level as a count, for rendering many pixels at once: with
  // i = (sum + 1) / 4 (0 to 127), the level is darkBase plus the number of
  // darkStep entries below i. darkSteps is -1 when the levels do not rise
  // with i in at most 32 steps (the pixels then come from the table above).
  int darkSteps;
  uint8_t darkBase;
  uint8_t darkStep[32];
  // The noise state one row later (jumpPairs steps of the generator), as four
  // byte tables to XOR together, so that rows can be drawn side by side.
  int jumpPairs;
  uint32_t jump[4][256];
  uint32_t across[kBeamMaxWidth];    // Gaussian factor per column, 1.0 = 65536
};

void BeamPictureInit(BeamPicture* picture, uint32_t seed);

// The beam at a time in seconds since the camera started streaming.
BeamShape BeamShapeAt(const BeamPicture* picture, double seconds);

// Renders one frame of 32-bit pixels (bytes blue, green, red, 0; grey light).
// `top` points at the first byte of the top row; `stride` is the byte step from
// a row to the row below it, negative for a bottom-up buffer. gamma and exposure
// are the camera's settings (clamped to their ranges); the frame number goes
// into the stamps of the top and bottom rows. Returns 0, or 1 when the
// arguments cannot describe a frame (nothing is written then).
int RenderBeamFrame(BeamPicture* picture, const BeamShape& shape, long gamma, long exposure,
                    uint32_t frameNumber, uint8_t* top, int width, int height, long stride);

// The same frame (byte for byte, and the same noise state after it), each
// pixel by the whole formula: kept to check RenderBeamFrame and to measure it
// against.
int ReferenceRenderBeamFrame(BeamPicture* picture, const BeamShape& shape, long gamma, long exposure,
                             uint32_t frameNumber, uint8_t* top, int width, int height, long stride);

// The instruction set RenderBeamFrame uses: 0 plain C++, 1 SSE2, 2 AVX2 (when
// the processor and system offer it). The frames are the same with each.
int BeamPictureSimdLevel();
// Caps the level (for tests and measurements); returns the level now in use.
int BeamPictureLimitSimdLevel(int highest);

// Stamps: the first 11 pixels of the top row and of the bottom row carry a
// signature and the frame number, in dark levels that read as background
// noise to a measurement but identify the row exactly (and so show whether a
// frame was turned upright, and whether both ends belong to one frame).
constexpr int kBeamStampPixels = 11;
enum BeamStampRow { kBeamTopRow = 0, kBeamBottomRow = 1 };
void StampBeamRow(uint8_t* row, BeamStampRow which, uint32_t frameNumber);
// True when the row starts with the signature of `which`; the frame number is
// then stored in *frameNumber (when given).
bool ReadBeamStamp(const uint8_t* row, BeamStampRow which, uint32_t* frameNumber);
