// Frame layout and timing: turning bottom-up sample rows upright, and the
// frame period in DirectShow's 100-nanosecond units. No platform headers.
#pragma once

#include <cstdint>

// Copies a sample of `length` bytes holding `height` rows, bottom row first,
// into `dest` with the top row first. The row length is length / height
// (rounded down); source row i lands at dest + (height - 1 - i) * rowLength.
// Nothing is written at or past dest + destCapacity: a row that would cross
// the end is cut there. Returns the number of bytes of dest that now hold
// frame data (height * rowLength, at most destCapacity); 0 for unusable
// arguments (null pointers, height <= 0, negative sizes).
long FlipRowsUpright(uint8_t* dest, long destCapacity, const uint8_t* src, long length, int height);

// Frame period for a frame rate: floor(10 000 000 / fps + 0.5), 333 333 at 30
// and 400 000 at 25. Answers 0 (no period to ask for) when fps is not a
// positive finite number or the period would not fit in 63 bits.
int64_t AvgTimePerFrameFor(double framesPerSecond);
