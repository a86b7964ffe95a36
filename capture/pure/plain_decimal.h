// Plain decimals as the camera options take them: digits, optionally a point
// and more digits; no sign, exponent or blanks. No platform code here.
#pragma once

// The decimal at *p, at most `max`: true with *out set and *p moved past it;
// false (nothing moved) when *p holds no such decimal or it exceeds `max`.
// The bound is checked while the digits are read, so no length of digits
// can overflow.
inline bool ReadPlainDecimal(const char** p, double max, double* out) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* s = *p;
  if (!digit(*s)) return false;
  double v = 0;
  while (digit(*s)) {
    v = v * 10 + (*s++ - '0');
    if (v > max) return false;
  }
  if (*s == '.') {
    ++s;
    if (!digit(*s)) return false;
    double scale = 0.1;
    for (; digit(*s); ++s, scale /= 10) v += (*s - '0') * scale;
  }
  if (v > max) return false;
  *out = v;
  *p = s;
  return true;
}
