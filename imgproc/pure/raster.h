// Integer walks for lines, circles and filled discs. They know nothing of
// images: they hand points (or spans) to a callback, so the drawing code
// decides what a point does and the walks can be tested on their own.
#pragma once

#include <cstdint>

// ---- lines ----------------------------------------------------------------
// The line from (x0, y0) to (x1, y1) is a Bresenham walk whose error term starts
// at half the major distance; the minor coordinate also steps when the error
// reaches exactly zero, and a diagonal counts as x-major. Both end points are
// included and every point comes once, so inverting a line twice restores the
// image. A line given right to left is walked left to right: same points.

// A stretch of a line's walk: `count` points starting at (x, y). Each step moves
// by the major step; when the error drops to zero or below it also takes the
// minor step and the error grows by `major`.
struct LineRun {
  int count;
  int x, y;
  int major_dx, major_dy;
  int minor_dx, minor_dy;
  int64_t error;
  int64_t major;   // the major distance (the error's period)
  int64_t minor;   // the minor distance (taken from the error each step)
};

// The part of the line inside 0 <= x < width, 0 <= y < height, found in closed
// form, so a line with far-away end points costs only its visible pixels.
LineRun ClipLine(int x0, int y0, int x1, int y1, int width, int height);

template <class Plot>
void WalkRun(LineRun run, Plot&& plot) {
  int x = run.x, y = run.y;
  int64_t e = run.error;
  for (int i = 0; i < run.count; i++) {
    plot(x, y);
    e -= run.minor;
    x += run.major_dx;
    y += run.major_dy;
    if (e <= 0) {
      e += run.major;
      x += run.minor_dx;
      y += run.minor_dy;
    }
  }
}

// The points of the line that lie in the rectangle 0..width-1 x 0..height-1.
template <class Plot>
void WalkLineClipped(int x0, int y0, int x1, int y1, int width, int height, Plot&& plot) {
  WalkRun(ClipLine(x0, y0, x1, y1, width, height), plot);
}

// Every point of the line, step by step. The plain walk, for callers without a
// rectangle and as the reference the clipped walk is held to.
template <class Plot>
void WalkLine(int x0, int y0, int x1, int y1, Plot&& plot) {
  if (x0 == x1) {
    int lo = y0 < y1 ? y0 : y1, hi = y0 < y1 ? y1 : y0;
    for (int64_t y = lo; y <= hi; y++) plot(x0, int(y));
    return;
  }
  if (y0 == y1) {
    int lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
    for (int64_t x = lo; x <= hi; x++) plot(int(x), y0);
    return;
  }
  if (x0 > x1) {
    int t = x0; x0 = x1; x1 = t;
    t = y0; y0 = y1; y1 = t;
  }
  const int64_t dx = int64_t(x1) - x0;
  const int64_t dy = y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
  const int sy = y1 > y0 ? 1 : -1;
  int64_t x = x0, y = y0;
  if (dx >= dy) {
    int64_t e = (dx + 1) / 2;
    plot(int(x), int(y));
    while (x != x1) {
      e -= dy;
      x += 1;
      if (e <= 0) { e += dx; y += sy; }
      plot(int(x), int(y));
    }
  } else {
    int64_t e = (dy + 1) / 2;
    plot(int(x), int(y));
    while (y != y1) {
      e -= dx;
      y += sy;
      if (e <= 0) { e += dy; x += 1; }
      plot(int(x), int(y));
    }
  }
}

// ---- circles ----------------------------------------------------------------
// An eight-way symmetric walk over the first octant. k runs along one axis,
// xr is the radius' component on the other; the walk stops past 5r/7 (5/7
// standing in for 1/sqrt 2) or when k passes xr. Offsets are relative to the
// centre. A negative radius is no circle: nothing is walked.

// The walk itself: step(k, xr, shrinks) for each step, `shrinks` telling
// whether the error test takes xr down by one after this step.
template <class Step>
void WalkOctant(int r, Step&& step) {
  const int64_t limit = int64_t(r) * 5 / 7;
  int k = 0, xr = r;
  int64_t e = r;
  do {
    e -= 2 * int64_t(k) + 1;
    const bool shrinks = e <= 0;
    step(k, xr, shrinks);
    if (shrinks) {
      e += 2 * (int64_t(xr) - 1);
      xr -= 1;
    }
    k += 1;
  } while (k <= limit && k <= xr);
}

// The outline's points in drawing order, as offsets plot(dx, dy). For r >= 1
// no point comes twice; r = 0 gives the centre four times.
template <class Plot>
void WalkCircle(int r, Plot&& plot) {
  if (r < 0) return;
  WalkOctant(r, [&](int k, int xr, bool) {
    plot(-k, xr);
    plot(k, -xr);
    if (k != 0 && k != xr) {
      plot(k, xr);
      plot(-k, -xr);
      plot(xr, -k);
      plot(-xr, k);
    }
    plot(xr, k);
    plot(-xr, -k);
  });
}

// The filled disc as one span per row, span(dy, half): the row dy (offset from
// the centre) from -half to +half. Every row from -r to r comes exactly once and
// each span reaches exactly the outermost outline points of its row.
template <class Span>
void WalkDiscSpans(int r, Span&& span) {
  if (r < 0) return;
  // The rows at +-xr are done when xr shrinks (they reach only as far as k),
  // or after the last step when it did not.
  auto end_rows = [&](int xr, int k) {
    span(xr, k);
    if (xr != 0) span(-xr, k);
  };
  bool shrunk = false;
  int last_k = 0, last_xr = r;
  WalkOctant(r, [&](int k, int xr, bool shrinks) {
    if (k != xr) {
      span(k, xr);
      if (k != 0) span(-k, xr);
    }
    if (shrinks) end_rows(xr, k);
    shrunk = shrinks;
    last_k = k;
    last_xr = xr;
  });
  if (!shrunk) end_rows(last_xr, last_k);
}
