// Text at the platform's calls: narrow strings of the library's interface to
// wide ones and back, and file paths, which only the code page may read.
#include "core/platform.h"
#include "core/vornix_core.h"

#include <cstring>
#include <cwchar>

int AnsiToWide(const char* text, wchar_t* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  if (!text) return 0;
  int n = int(strlen(text));
  // The library's own messages are kept in UTF-8; take text that is valid
  // UTF-8 with non-ASCII bytes as such, so they read right whatever the
  // system code page. Everything else goes through the system code page.
  UINT cp = CP_ACP;
  for (int i = 0; i < n; i++) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, nullptr, 0) > 0) cp = CP_UTF8;
      break;
    }
  }
  int m = MultiByteToWideChar(cp, 0, text, n, out, capacity - 1);
  if (m <= 0 && n > 0) {
    // Too long for the buffer: convert what fits.
    int lo = 0, hi = n;
    while (lo < hi) {
      int mid = (lo + hi + 1) / 2;
      if (MultiByteToWideChar(cp, 0, text, mid, nullptr, 0) <= capacity - 1) lo = mid; else hi = mid - 1;
    }
    m = MultiByteToWideChar(cp, 0, text, lo, out, capacity - 1);
    if (m < 0) m = 0;
  }
  out[m] = 0;
  return m;
}

int PathToWide(const char* path, wchar_t* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  if (!path || !*path) return 0;
  int n = MultiByteToWideChar(CP_ACP, 0, path, -1, out, capacity);
  if (n <= 0) {
    out[0] = 0;
    return 0;
  }
  return n - 1;  // without the terminator
}

int WideToAnsi(const wchar_t* text, char* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  if (!text) return 0;
  int n = int(wcslen(text));
  int m = WideCharToMultiByte(CP_ACP, 0, text, n, out, capacity - 1, nullptr, nullptr);
  while (m <= 0 && n > 0) {  // too long: drop characters from the end until it fits
    n--;
    m = WideCharToMultiByte(CP_ACP, 0, text, n, out, capacity - 1, nullptr, nullptr);
  }
  if (m < 0) m = 0;
  out[m] = 0;
  return m;
}
