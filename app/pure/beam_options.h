// The profiler's own command-line options (beam.exe), checked before any
// window opens:
//   --log-readings FILE.csv     append one CSV line per analysed frame to FILE
//   --pixel-size MICROMETRES    the camera's pixel pitch: diameters also in um
//   --method robust|strict      how the ISO readings are made (robust by default)
// All also take the form --option=VALUE. The library's options
// (--simulated-camera, --camera-fault=KIND, --replay PATH, --replay-fps N,
// --frame-timing=FILE) are read and checked where they act; any other
// argument is refused here, so a mistyped option is said, not ignored.
// No platform code here.
#pragma once

#include "app/pure/iso_analysis.h"

#include <string>
#include <vector>

struct BeamOptions {
  std::wstring logReadings;    // empty: no readings log
  double pixelSizeUm = 0;      // 0: not set
  IsoMethod method = IsoMethod::kRobust;
};

// Largest pixel pitch taken, in micrometres.
constexpr double kMaxPixelSizeUm = 1.0e6;

// The one reader of every number an option takes: a plain decimal number
// (digits, a point, an exponent; no blanks, signs but the exponent's, hex or
// words) from lowest to highest; with lowest_open, above lowest rather than
// at or above it. False for anything else.
bool ParseOptionNumber(const wchar_t* text, double lowest, bool lowest_open, double highest, double* value);

// A pixel pitch: a number above 0 and at most kMaxPixelSizeUm.
bool ParsePixelSize(const wchar_t* text, double* micrometres);

// An analysis method's name: exactly "robust" or "strict". False for anything else.
bool ParseIsoMethod(const wchar_t* text, IsoMethod* method);

// Reads the options from args (without the program's name). Answers an empty
// text when they are all right, else the message for the user, naming the
// option and its value; *options holds what was read before the fault.
std::wstring ParseBeamOptions(const std::vector<std::wstring>& args, BeamOptions* options);
