// Text of the measurement files. Lines end in "\n"; the files are written in
// text mode, which makes that CR LF on the platform.
#include "app/pure/beam_files.h"

#include <cstdio>

std::string MeasurementBaseName(int year, int month, int day, int hour, int minute, int second) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
  return name;
}

std::string ReadingsFileText(const BeamRun& run) {
  char text[256];
  std::snprintf(text, sizeof text, "%s\nmax: %3d, min: %3d\n px: %3d,  py: %3d\n dx: %3d,  dy: %3d\n",
                run.gcOn ? "gc on" : "gc off", run.max, run.min, run.cx, run.cy, run.dx, run.dy);
  return text;
}

std::string ProfileFileText(const uint32_t* profile, int count, int centre) {
  std::string text;
  text.reserve(size_t(count) * 12);
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "%4d %d\n", i - centre, int(profile[i]));
    text += line;
  }
  return text;
}
