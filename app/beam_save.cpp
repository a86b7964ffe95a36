// The Save button: the frame in image 0 as a BMP, the readings and both
// profiles as text files, all named after the local time, in the current
// directory.
#include "core/platform.h"

#include "app/beam_app.h"
#include "app/pure/beam_files.h"
#include "image/image.h"
#include "text/text_window.h"

#include <cstdio>
#include <string>

namespace {

// A new text file (text mode: lines end in CR LF); false when it cannot be
// created or written. Nothing is written to a file that did not open.
bool WriteTextFile(const std::string& name, const std::string& text) {
  FILE* f = std::fopen(name.c_str(), "wt");
  if (!f) return false;
  bool ok = std::fputs(text.c_str(), f) >= 0;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

void SaveMeasurement(const BeamRun& run) {
  VNX_SelectImage(0);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string base =
      MeasurementBaseName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);

  // Every output is attempted; the console names the first that failed
  // rather than reporting a save that did not happen.
  std::string failed;
  if (VNX_SaveImage(kBeamHeight, kBeamWidth, 0, base.c_str()) != 0) failed = base + ".bmp";
  const struct {
    std::string name, text;
  } files[] = {{base + ".txt", ReadingsFileText(run)},
               {base + "_x.dat", ProfileFileText(run.profileX, kBeamWidth, kBeamWidth / 2)},
               {base + "_y.dat", ProfileFileText(run.profileY, kBeamHeight, kBeamHeight / 2)}};
  for (const auto& f : files)
    if (!WriteTextFile(f.name, f.text) && failed.empty()) failed = f.name;

  if (failed.empty())
    VNX_Printf("saved : %s\n", base.c_str());
  else
    VNX_Printf("save failed : %s\n", failed.c_str());
}
