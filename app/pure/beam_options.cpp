// The profiler's command-line options; see beam_options.h.
#include "app/pure/beam_options.h"

#include <cmath>
#include <cwchar>

namespace {

const wchar_t kLogReadings[] = L"--log-readings";
const wchar_t kPixelSize[] = L"--pixel-size";

// The value of option `name` at args[*i]: "--name=VALUE" or "--name VALUE".
// Answers 0 when args[*i] is not this option, 1 with *value set (and *i moved
// past a separate value), -1 when the value is missing.
int TakeValue(const std::vector<std::wstring>& args, size_t* i, const wchar_t* name, std::wstring* value) {
  const std::wstring& a = args[*i];
  const size_t n = std::wcslen(name);
  if (a.compare(0, n, name) != 0) return 0;
  if (a.size() > n && a[n] == L'=') {
    *value = a.substr(n + 1);
    return value->empty() ? -1 : 1;
  }
  if (a.size() != n) return 0;  // another option that starts alike
  // The next argument is the value, unless it is another option.
  if (*i + 1 >= args.size() || args[*i + 1].empty() || args[*i + 1].compare(0, 2, L"--") == 0) return -1;
  *value = args[++*i];
  return 1;
}

}  // namespace

bool ParsePixelSize(const wchar_t* text, double* micrometres) {
  if (!text || !*text) return false;
  // Plain decimals only: no blanks, signs other than the exponent's, hex or words.
  for (const wchar_t* c = text; *c; ++c) {
    const bool digit = *c >= L'0' && *c <= L'9';
    const bool exponent_sign = (*c == L'+' || *c == L'-') && c > text && (c[-1] == L'e' || c[-1] == L'E');
    if (!digit && *c != L'.' && *c != L'e' && *c != L'E' && !exponent_sign) return false;
  }
  wchar_t* end = nullptr;
  const double v = std::wcstod(text, &end);
  if (!end || *end || !std::isfinite(v) || !(v > 0) || v > kMaxPixelSizeUm) return false;
  *micrometres = v;
  return true;
}

std::wstring ParseBeamOptions(const std::vector<std::wstring>& args, BeamOptions* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::wstring value;
    int r = TakeValue(args, &i, kLogReadings, &value);
    if (r < 0) return L"--log-readings needs a file name, for example --log-readings readings.csv.";
    if (r > 0) {
      options->logReadings = value;
      continue;
    }
    r = TakeValue(args, &i, kPixelSize, &value);
    if (r < 0) return L"--pixel-size needs the camera's pixel size in micrometres, for example --pixel-size 5.2.";
    if (r > 0) {
      if (!ParsePixelSize(value.c_str(), &options->pixelSizeUm))
        return L"Bad value for --pixel-size: \"" + value.substr(0, 64) +
               L"\".\nGive the camera's pixel size in micrometres: a number above 0, for example 5.2.";
      continue;
    }
    // Not ours: the library's options, or the options of the camera's source.
  }
  return std::wstring();
}
