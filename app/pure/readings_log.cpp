// Lines of the readings log; see readings_log.h.
#include "app/pure/readings_log.h"

#include "app/pure/analysis_csv.h"

#include <cstdio>

std::string ReadingsLogHeader(bool with_um) {
  std::string h = "time,frame," + AnalysisCsvReadingsHeader() + "," + AnalysisCsvStatusHeader();
  return with_um ? h + "," + AnalysisCsvMicrometresHeader() : h;
}

std::string ReadingsLogTime(const LogTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.milliseconds);
  return text;
}

int64_t FileTimeBefore(int64_t now, int64_t ago) { return ago > 0 && ago < now ? now - ago : now; }

std::string ReadingsLogLine(const LogTime& time, uint32_t frame, const FrameReadings& readings, const IsoResult& iso,
                            double pixel_um) {
  std::string line = ReadingsLogTime(time) + "," + std::to_string(frame) + "," + AnalysisCsvReadings(readings, iso) +
                     "," + AnalysisCsvStatus(iso);
  return pixel_um > 0 ? line + "," + AnalysisCsvMicrometres(iso, pixel_um) : line;
}
