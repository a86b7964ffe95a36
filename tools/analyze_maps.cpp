// beam-analyze for 8-bit grey maps (binary PGM, P5), built natively: the same
// CSV as beam-analyze writes for image files, from the same analysis, so that
// the checks on many pictures (tests/tools/shared_beams_test.py) run without
// Wine and without an image library.
//
//   beam-analyze-maps [--method robust|strict] FILE.pgm...
//
// Exit code 0 when every file was analysed, 1 when one could not be read, 2
// for a wrong option.
#include "app/pure/analysis_csv.h"
#include "app/pure/frame_readings.h"
#include "app/pure/iso_analysis.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The grey levels of a binary PGM with a maximum of 255, as grey pixel words.
bool ReadMap(const char* path, int* width, int* height, std::vector<uint32_t>* pixels) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char magic[3] = {};
  int maxval = 0;
  bool ok = std::fscanf(f, "%2s %d %d %d", magic, width, height, &maxval) == 4 && std::strcmp(magic, "P5") == 0 &&
            maxval == 255 && *width > 0 && *height > 0 && int64_t(*width) * *height <= kIsoMaxPixels &&
            std::fgetc(f) != EOF;
  if (ok) {
    std::vector<unsigned char> bytes(size_t(*width) * size_t(*height));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    pixels->resize(bytes.size());
    for (size_t i = 0; ok && i < bytes.size(); ++i) (*pixels)[i] = uint32_t(bytes[i]) * 0x010101u;
  }
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  IsoMethod method = IsoMethod::kRobust;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--method") == 0 && i + 1 < argc) {
      if (!IsoMethodFromText(argv[++i], &method)) {
        std::fprintf(stderr, "beam-analyze-maps: --method needs robust or strict\n");
        return 2;
      }
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: beam-analyze-maps [--method robust|strict] FILE.pgm...\n");
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  std::printf("%s\n", AnalysisCsvHeader(false).c_str());
  int failed = 0;
  IsoWorkspace work;
  std::vector<uint32_t> pixels;
  for (const char* file : files) {
    int w = 0, h = 0;
    if (!ReadMap(file, &w, &h, &pixels)) {
      std::printf("%s\n", AnalysisCsvFailure(file, "not an image", method, nullptr).c_str());
      ++failed;
      continue;
    }
    IsoFrame frame;
    frame.pixels = pixels.data();
    frame.width = w;
    frame.height = h;
    frame.stride = w;
    const FrameReadings readings = MeasureFrameReadings(pixels.data(), w, h, w, nullptr);
    const IsoResult iso = IsoAnalyseBy(method, frame, &work);
    std::printf("%s\n", AnalysisCsvLine(file, w, h, readings, iso, nullptr).c_str());
  }
  return failed ? 1 : 0;
}
