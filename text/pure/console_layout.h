// Cell arithmetic of the console: how wide a character is and where printed
// text breaks into runs and lines. No platform types: UTF-16 units are char16_t.
#pragma once

#include <cstddef>

// Cells a UTF-16 unit takes: two for U+0080 and above, except half-width
// katakana (U+FF61..U+FF9F); one for everything else, control characters included.
inline int CellsOf(char16_t unit) {
  if (unit < 0x80) return 1;
  if (unit >= 0xFF61 && unit <= 0xFF9F) return 1;
  return 2;
}

// Splits printed text into runs that share one line. `x` is the pixel column
// where printing starts, `cw` the cell width, `width` the line width. For each
// piece the sink gets, in order:
//   sink.Run(start, length)  units text[start, start+length) drawn from the
//                            present cursor, which then advances by their cells;
//   sink.NewLine()           cursor to the start of the next line.
// Empty runs are never reported. Returns the pixel column after the text.
// Printed text wraps only when the next character does not fit; a two-cell
// character that would straddle the edge moves whole to the next line.
template <class Sink>
int LayoutOutput(const char16_t* text, int n, int x, int cw, int width, Sink& sink) {
  int start = 0;
  int length = 0;
  auto flush = [&]() {
    if (length > 0) sink.Run(start, length);
    length = 0;
  };
  for (int i = 0; i < n; i++) {
    char16_t u = text[i];
    if (u == u'\n') {
      flush();
      sink.NewLine();
      start = i + 1;
      x = 0;
      continue;
    }
    if (CellsOf(u) == 2) {
      if (x + 2 * cw <= width) {
        if (length == 0) start = i;
        length++;
        x += 2 * cw;
      } else {
        flush();
        sink.NewLine();
        start = i;
        length = 1;
        x = 2 * cw;
      }
      continue;
    }
    if (x + cw > width) {
      flush();
      sink.NewLine();
      x = 0;
    }
    if (length == 0) start = i;
    length++;
    x += cw;
  }
  flush();
  return x;
}

// Length of `text` (n bytes) without a UTF-8 sequence cut off at its end, for
// text cut to a buffer: when the bytes hold non-ASCII and are valid UTF-8 up to
// an incomplete last sequence, that sequence is dropped so the rest still
// reads as UTF-8. Any other text keeps its length. Meant for text that was cut.
size_t TrimCutUtf8(const char* text, size_t n);
