// What the measurement loop tells the user about the camera: frames that stop
// coming (and come again), and frames of the wrong length. Times are
// millisecond tick counts (wrapping); no platform code here.
#pragma once

#include <cstdint>

constexpr uint32_t kStallMs = 2000;   // no frame for this long: the camera has stalled

struct CameraWatch {
  uint32_t lastFrameMs;   // when the last frame (of any length) came
  bool stalled;           // "no frames" said, "frames again" not yet
  bool wrongLengthSaid;   // once per run
};

// A run begins: the open has just seen the first frame.
void CameraWatchStart(CameraWatch* watch, uint32_t nowMs);
// A frame came, whatever its length. Answers the line to print, or null.
const char* CameraWatchFrame(CameraWatch* watch, uint32_t nowMs);
// A frame had the wrong length: true only the first time in a run.
bool CameraWatchWrongLength(CameraWatch* watch);
// No frame this pass. Answers the line to print (once per stall), or null.
const char* CameraWatchQuiet(CameraWatch* watch, uint32_t nowMs);
// How long the loop may wait for the next frame before it must look again:
// until the stall is due, and never more than `capMs`.
uint32_t CameraWatchWaitMs(const CameraWatch& watch, uint32_t nowMs, uint32_t capMs);
