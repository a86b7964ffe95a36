// Synthetic 640 x 480 camera frames for the beam analysis tests and benchmark:
// Gaussian beams of any size and place, saturated, noisy, uniform.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct BeamFrameSpec {
  std::string name;
  double x = 320, y = 240;         // beam centre
  double sx = 40, sy = 40;         // standard deviations in pixels
  double peak = 200;               // added to the background at the centre
  int background = 10;
  int noise = 0;                   // +- uniform noise per channel
  uint32_t tint = 0xFFFFFF;        // channels the beam lights (0xRRGGBB mask)
  uint32_t unused = 0xFF;          // value of the fourth byte
  int uniform = -1;                // >= 0: every channel this value, no beam
};

inline uint32_t NextNoise(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return *state = x;
}

inline std::vector<uint32_t> MakeBeamFrame(const BeamFrameSpec& s, uint32_t seed = 12345) {
  std::vector<uint32_t> f(640 * 480);
  uint32_t state = seed ? seed : 1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      uint32_t word = s.unused << 24;
      for (int c = 0; c < 3; ++c) {
        int v;
        if (s.uniform >= 0) {
          v = s.uniform;
        } else {
          double ex = (x - s.x) / s.sx, ey = (y - s.y) / s.sy;
          double lit = ((s.tint >> (8 * c)) & 0xFF) / 255.0;
          v = int(s.background + lit * s.peak * std::exp(-0.5 * (ex * ex + ey * ey)));
        }
        if (s.noise > 0) v += int(NextNoise(&state) % uint32_t(2 * s.noise + 1)) - s.noise;
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        word |= uint32_t(v) << (8 * c);
      }
      f[y * 640 + x] = word;
    }
  }
  return f;
}

// The set the benchmark and the identity tests run over.
inline std::vector<BeamFrameSpec> StandardBeamFrames() {
  std::vector<BeamFrameSpec> v;
  auto add = [&](const char* name, double x, double y, double sx, double sy, double peak, int bg,
                 int noise) {
    BeamFrameSpec s;
    s.name = name;
    s.x = x, s.y = y, s.sx = sx, s.sy = sy, s.peak = peak, s.background = bg, s.noise = noise;
    v.push_back(s);
  };
  add("centred-small", 320, 240, 8, 8, 220, 5, 0);
  add("centred-medium", 320, 240, 40, 30, 200, 10, 0);
  add("centred-large", 320, 240, 160, 120, 230, 0, 0);
  add("off-centre", 150, 360, 25, 45, 180, 12, 2);
  add("left-top-edge", 3, 2, 20, 20, 210, 8, 0);
  add("right-bottom-edge", 636, 478, 30, 15, 210, 8, 0);
  add("saturated", 400, 200, 50, 50, 600, 20, 0);
  add("noisy", 300, 260, 35, 35, 150, 40, 30);
  add("dim", 330, 230, 60, 60, 12, 2, 1);
  BeamFrameSpec red;
  red.name = "red-beam";
  red.x = 280, red.y = 210, red.sx = 30, red.sy = 50, red.peak = 250, red.tint = 0xFF2000;
  v.push_back(red);
  BeamFrameSpec uniform;
  uniform.name = "uniform";
  uniform.uniform = 128;
  v.push_back(uniform);
  BeamFrameSpec white;
  white.name = "white";
  white.uniform = 255;
  v.push_back(white);
  BeamFrameSpec black;
  black.name = "black";
  black.uniform = 0;
  black.unused = 0;
  v.push_back(black);
  return v;
}
