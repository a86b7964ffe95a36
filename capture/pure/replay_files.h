// Rules of the replay (image files played as the camera): which names in a
// folder are image files, the order they play in, and the frame rate option.
// No platform headers.
#pragma once

#include "core/pure/option_table.h"

#include <string>
#include <vector>

// Names ending, in any case, in .bmp, .dib, .png, .jpg, .jpeg, .jpe, .gif,
// .tif or .tiff (the formats the library's image loading reads).
bool IsReplayImageName(const std::wstring& name);

// Sorts names into play order: by name, letters compared without case, a
// name before the longer names it begins; names equal but for case then in
// code-unit order, so the order never depends on how the folder listed them.
void SortReplayNames(std::vector<std::wstring>* names);

// The frame rates a replay accepts: what the camera filter can run at.
constexpr double kReplayMinFps = 1.0;
constexpr double kReplayMaxFps = 60.0;
constexpr double kReplayDefaultFps = 30.0;
// The number --replay-fps takes: digits, optionally a point and more digits,
// nothing else, from 1 to 60.
constexpr OptionNumber kReplayFpsNumber{kReplayMinFps, false, kReplayMaxFps, NumberSyntax::kFixed};

// Parses a frame rate as --replay-fps takes it (kReplayFpsNumber). Answers
// true and sets *fps, or false and leaves it alone.
bool ParseReplayFps(const char* text, double* fps);
