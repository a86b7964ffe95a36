// Camera property values in percent of the range the device reports.
// No platform headers.
#pragma once

// (value - min) * 100 / (max - min), in double. A device whose range is empty
// (max == min) has no percent scale: -1.0, the reading of "not available".
double PercentOfRange(long value, long min, long max);

// trunc((max - min) * (percent / 100) + min), clamped into the range (the
// clamp is taken before truncating, which gives the same value and keeps huge
// or infinite percents defined). A NaN percent gives min; callers that must
// refuse it check first.
long ValueForPercent(double percent, long min, long max);
