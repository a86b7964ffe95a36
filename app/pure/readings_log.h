// Lines of the readings log (--log-readings FILE.csv): one per analysed frame,
// the local time with milliseconds, the camera's frame number, then the
// columns of beam-analyze from max to saturated_pct, the analysis's status
// and method, and with a pixel size the diameters in micrometres. No
// platform code here.
#pragma once

#include "app/pure/frame_readings.h"
#include "app/pure/iso_analysis.h"

#include <cstdint>
#include <string>

struct LogTime {
  int year, month, day, hour, minute, second, milliseconds;
};

// The header, without a line end. with_um: the micrometre columns are there.
std::string ReadingsLogHeader(bool with_um);
// "2026-12-12 20:38:18.123"
std::string ReadingsLogTime(const LogTime& time);
// The wall-clock time of a moment `ago` 100-ns units before `now` (both in
// Windows file-time units, 100 ns since 1601): the line's time is when its
// frame was copied, not when the line is written, which a Save or a prompt
// in the pass may delay. No platform call: the caller converts to local time.
int64_t FileTimeBefore(int64_t now, int64_t ago);
// One line, without a line end. pixel_um: micrometres per pixel, or 0 for none.
std::string ReadingsLogLine(const LogTime& time, uint32_t frame, const FrameReadings& readings, const IsoResult& iso,
                            double pixel_um);
