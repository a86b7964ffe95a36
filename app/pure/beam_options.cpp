// The profiler's command-line options; see beam_options.h.
#include "app/pure/beam_options.h"

#include <cmath>
#include <cwchar>
#include <initializer_list>

namespace {

const wchar_t kLogReadings[] = L"--log-readings";
const wchar_t kPixelSize[] = L"--pixel-size";
const wchar_t kMethod[] = L"--method";
const wchar_t kOptionsList[] =
    L"beam.exe takes: --simulated-camera, --camera-fault=KIND, --replay PATH, --replay-fps N, "
    L"--log-readings FILE.csv, --pixel-size MICROMETRES, --method robust|strict, --frame-timing=FILE.";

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

// The library's options, read and checked where they act: true when args[*i]
// is one of them (and *i then steps over a separate value).
bool SkipLibraryOption(const std::vector<std::wstring>& args, size_t* i) {
  const std::wstring& a = args[*i];
  if (a == L"--simulated-camera") return true;
  for (const wchar_t* prefix : {L"--camera-fault=", L"--frame-timing="})
    if (a.compare(0, std::wcslen(prefix), prefix) == 0) return true;
  // The replay's options take "=VALUE" or the next argument, whatever it is.
  for (const wchar_t* name : {L"--replay", L"--replay-fps"}) {
    const size_t n = std::wcslen(name);
    if (a.compare(0, n, name) != 0) continue;
    if (a.size() > n && a[n] == L'=') return true;
    if (a.size() != n) continue;  // another option that starts alike
    if (*i + 1 < args.size()) ++*i;
    return true;
  }
  return false;
}

}  // namespace

bool ParseOptionNumber(const wchar_t* text, double lowest, bool lowest_open, double highest, double* value) {
  if (!text || !*text) return false;
  // Plain decimals only: no blanks, signs other than the exponent's, hex or words.
  for (const wchar_t* c = text; *c; ++c) {
    const bool digit = *c >= L'0' && *c <= L'9';
    const bool exponent_sign = (*c == L'+' || *c == L'-') && c > text && (c[-1] == L'e' || c[-1] == L'E');
    if (!digit && *c != L'.' && *c != L'e' && *c != L'E' && !exponent_sign) return false;
  }
  wchar_t* end = nullptr;
  const double v = std::wcstod(text, &end);
  if (!end || *end || !std::isfinite(v) || v > highest) return false;
  if (lowest_open ? !(v > lowest) : !(v >= lowest)) return false;
  *value = v;
  return true;
}

bool ParsePixelSize(const wchar_t* text, double* micrometres) {
  return ParseOptionNumber(text, 0.0, true, kMaxPixelSizeUm, micrometres);
}

bool ParseIsoMethod(const wchar_t* text, IsoMethod* method) {
  if (!text) return false;
  char narrow[8] = {};
  for (int i = 0; text[i]; ++i) {
    if (i >= 7 || text[i] > 0x7F) return false;
    narrow[i] = char(text[i]);
  }
  return IsoMethodFromText(narrow, method);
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
    r = TakeValue(args, &i, kMethod, &value);
    if (r < 0) return L"--method needs a method, robust or strict, for example --method strict.";
    if (r > 0) {
      if (!ParseIsoMethod(value.c_str(), &options->method))
        return L"Bad value for --method: \"" + value.substr(0, 64) +
               L"\".\nGive robust (the default) or strict (the bare ISO 11146 procedure).";
      continue;
    }
    if (SkipLibraryOption(args, &i)) continue;
    // A mistyped option would otherwise be lost without a word (a log never written).
    return L"Unknown option \"" + args[i].substr(0, 64) + L"\".\n" + kOptionsList;
  }
  return std::wstring();
}
