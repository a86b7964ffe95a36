// The Save button: the frame in image 0 as a BMP, the readings and both band
// profiles as text, four files named after the local time in the current
// directory. A save never replaces an earlier one and reports "saved" only
// when all four files were written.
#include "core/platform.h"

#include "app/beam_app.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "text/text_window.h"

#include <cstdio>
#include <string>

namespace {

bool Exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool AnyOfTheFourExists(const std::string& base) {
  return Exists(base + ".bmp") || Exists(base + ".txt") || Exists(base + "_x.dat") || Exists(base + "_y.dat");
}

// The local time as 14 digits; a second save within the same second (or a
// name already taken) gets "_2", "_3" ... so no earlier file is replaced.
// Empty when every suffix is taken.
std::string FreeBaseName() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[30];
  snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  if (!AnyOfTheFourExists(stamp)) return stamp;
  for (int suffix = 2; suffix < 100; suffix++) {
    std::string base = std::string(stamp) + "_" + std::to_string(suffix);
    if (!AnyOfTheFourExists(base)) return base;
  }
  return std::string();
}

// Writes one text file; false when it cannot be created or written in full.
template <typename Body>
bool WriteTextFile(const std::string& name, Body body) {
  FILE* file = nullptr;
  if (fopen_s(&file, name.c_str(), "wt") != 0 || !file) return false;
  bool written = body(file);
  if (ferror(file)) written = false;
  if (fclose(file) != 0) written = false;
  return written;
}

bool WriteReadings(FILE* f, const BeamRun& run) {
  return fprintf(f, run.gcOn ? "gc on\n" : "gc off\n") >= 0 &&
         fprintf(f, "max: %3d, min: %3d\n", run.max, run.min) >= 0 &&
         fprintf(f, " px: %3d,  py: %3d\n", run.cx, run.cy) >= 0 &&
         fprintf(f, " dx: %3d,  dy: %3d\n", run.dx, run.dy) >= 0;
}

// One line per position, relative to the fixed image centre.
bool WriteProfile(FILE* f, const uint32_t* profile, int count) {
  for (int i = 0; i < count; i++)
    if (fprintf(f, "%4d %u\n", i - count / 2, unsigned(profile[i])) < 0) return false;
  return true;
}

}  // namespace

void SaveMeasurement(const BeamRun& run) {
  VNX_SelectImage(0);
  std::string base = FreeBaseName();
  if (base.empty()) {
    VNX_Printf("not saved : no free file name for this second\n");
    return;
  }
  std::string failed;
  auto note = [&](const std::string& name) { failed += (failed.empty() ? "" : ", ") + name; };

  // Only image 0 is the frame: when it is gone, another image must not be saved in its place.
  bool frame_ok = vnx_current_image == 0 && vnx_images[0].in_use &&
                  VNX_SaveImage(kBeamHeight, kBeamWidth, 0, base.c_str()) == 0;
  if (!frame_ok) note(base + ".bmp");
  if (!WriteTextFile(base + ".txt", [&](FILE* f) { return WriteReadings(f, run); })) note(base + ".txt");
  if (!WriteTextFile(base + "_x.dat", [&](FILE* f) { return WriteProfile(f, run.profileX, kBeamWidth); }))
    note(base + "_x.dat");
  if (!WriteTextFile(base + "_y.dat", [&](FILE* f) { return WriteProfile(f, run.profileY, kBeamHeight); }))
    note(base + "_y.dat");

  if (failed.empty()) {
    VNX_Printf("saved : %s\n", base.c_str());
  } else {
    VNX_Printf("not saved : %s\n", failed.c_str());
  }
}
