#include "capture/pure/camera_fault.h"
#include "capture/pure/plain_decimal.h"

#include <cstring>

const char kCameraFaultKinds[] = "stall:S:D, size:WxH, lost:S, zero-time";

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Seconds at *p: digits, optionally '.' and digits. Advances *p past them.
bool ReadSeconds(const char** p, double* out) { return ReadPlainDecimal(p, kCameraFaultMaxSeconds, out); }

bool ReadSide(const char** p, int* out) {
  const char* s = *p;
  if (!IsDigit(*s)) return false;
  int v = 0;
  while (IsDigit(*s)) {
    v = v * 10 + (*s++ - '0');
    if (v > kCameraFaultMaxSide) return false;
  }
  if (v < 1) return false;
  *out = v;
  *p = s;
  return true;
}

bool Skip(const char** p, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(*p, prefix, n) != 0) return false;
  *p += n;
  return true;
}

}  // namespace

bool ParseCameraFault(const char* text, CameraFault* fault) {
  if (!text || !fault) return false;
  CameraFault f{kCameraFaultNone, 0.0, 0.0, 0, 0};
  const char* p = text;
  bool ok = false;
  if (Skip(&p, "stall:")) {
    f.kind = kCameraFaultStall;
    ok = ReadSeconds(&p, &f.after) && Skip(&p, ":") && ReadSeconds(&p, &f.length);
  } else if (Skip(&p, "size:")) {
    f.kind = kCameraFaultSize;
    ok = ReadSide(&p, &f.width) && Skip(&p, "x") && ReadSide(&p, &f.height);
  } else if (Skip(&p, "lost:")) {
    f.kind = kCameraFaultLost;
    ok = ReadSeconds(&p, &f.after);
  } else if (Skip(&p, "zero-time")) {
    f.kind = kCameraFaultZeroTime;
    ok = true;
  }
  if (!ok || *p != '\0') return false;
  *fault = f;
  return true;
}
