// The capture's command-line options, each one entry of the program's option
// table (core/pure/option_table.h): the simulated camera and its fault, and
// the replay of image files. vgr_TakeOptions (capture.h) takes their values.
// No platform code here.
#pragma once

#include "core/pure/option_table.h"

constexpr const wchar_t* kOptionSimulatedCamera = L"--simulated-camera";
constexpr const wchar_t* kOptionCameraFault = L"--camera-fault";
constexpr const wchar_t* kOptionReplay = L"--replay";
constexpr const wchar_t* kOptionReplayFps = L"--replay-fps";

// --simulated-camera and --camera-fault=KIND, as one group.
void RegisterCameraOptions(OptionTable* table);
// --replay PATH and --replay-fps N, as one group.
void RegisterReplayOptions(OptionTable* table);
