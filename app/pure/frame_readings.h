// The profiler's own readings (max, min, centre and band widths) of one frame
// of any size, as the measurement loop's second pass over the same frame
// computes them: the first pass gives the extremes that set the centre's
// threshold. With a 640 x 480 frame they equal the loop's; other sizes
// follow the same rules with the frame's width and height (band clamps at
// the edges, fallbacks width / 2 and height / 2). A frame narrower or lower
// than 15 lines sums the lines it has, against the level scaled to them.
#pragma once

#include <cstdint>

struct FrameReadings {
  int max = 0, min = 0;   // luminance extremes
  int cx = 0, cy = 0;     // weighted centre above 80 %
  int dx = 0, dy = 0;     // band widths at half level
};

// pixels: 0x00RRGGBB words, rows top-down, `stride` words apart; table: the
// gamma-correction table for R, G and B, or null. width and height >= 1.
FrameReadings MeasureFrameReadings(const uint32_t* pixels, int width, int height, int stride,
                                   const uint8_t* table);
