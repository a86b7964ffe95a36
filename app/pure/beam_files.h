// The text of the measurement files a save writes, apart from the writing:
// the base name from the local time, the readings and the two profiles.
#pragma once

#include "app/pure/beam_analysis.h"

#include <string>

// "%04d%02d%02d%02d%02d%02d": year, month, day, hour, minute, second.
std::string MeasurementBaseName(int year, int month, int day, int hour, int minute, int second);

// The readings file: the correction switch, max and min, the centre, the
// widths of this frame; four lines.
std::string ReadingsFileText(const BeamRun& run);

// A profile file: one line "%4d %d" per position, the position taken from
// the image centre `centre` (320 along x, 240 along y), then the band sum.
std::string ProfileFileText(const uint32_t* profile, int count, int centre);
