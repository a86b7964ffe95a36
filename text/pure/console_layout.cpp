#include "text/pure/console_layout.h"

namespace {

// Length of the UTF-8 sequence a lead byte starts, or 0 for a byte that cannot lead.
int SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

size_t TrimCutUtf8(const char* text, size_t n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    int len = SequenceLength(p[i]);
    if (len == 0) return n;  // not UTF-8: leave it to the code page
    if (i + size_t(len) > n) {
      // Cut inside the last sequence: the bytes present must still be continuations.
      for (size_t k = i + 1; k < n; k++)
        if ((p[k] & 0xC0) != 0x80) return n;
      return i;
    }
    for (int k = 1; k < len; k++)
      if ((p[i + size_t(k)] & 0xC0) != 0x80) return n;
    i += size_t(len);
  }
  return n;
}
