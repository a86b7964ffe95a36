/*
 * Decides which folder entries a replay plays, in what order, and parses the replay frame rate.
 * Names are matched and compared without case for ASCII letters only; the rate text is widened
 * byte by byte and handed to the shared option-number parser.
 */
#include "capture/pure/replay_files.h"

#include <algorithm>

namespace {

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

bool EndsWithNoCase(const std::wstring& name, const wchar_t* ending) {
  const size_t n = std::char_traits<wchar_t>::length(ending);
  if (name.size() <= n) return false;  // ".png" alone names no picture
  for (size_t i = 0; i < n; i++)
    if (Lower(name[name.size() - n + i]) != ending[i]) return false;
  return true;
}

}  // namespace

bool IsReplayImageName(const std::wstring& name) {
  static const wchar_t* const kEndings[] = {L".bmp", L".dib", L".png", L".jpg", L".jpeg",
                                            L".jpe", L".gif", L".tif", L".tiff"};
  for (const wchar_t* e : kEndings)
    if (EndsWithNoCase(name, e)) return true;
  return false;
}

void SortReplayNames(std::vector<std::wstring>* names) {
  std::sort(names->begin(), names->end(), [](const std::wstring& a, const std::wstring& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
      const wchar_t x = Lower(a[i]), y = Lower(b[i]);
      if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Names equal but for case, such as A.png and a.png, fall back to raw code units, so the order
    // is total and does not depend on the listing.
    return a < b;
  });
}

bool ParseReplayFps(const char* text, double* fps) {
  if (!text || !fps) return false;
  std::wstring wide;
  // Each byte maps to one code unit by its value.
  for (const char* c = text; *c; ++c) wide += wchar_t(static_cast<unsigned char>(*c));
  return ParseOptionNumber(wide.c_str(), kReplayFpsNumber, fps);
}
