#include "app/pure/camera_watch.h"

void CameraWatchStart(CameraWatch* watch, uint32_t nowMs) { *watch = CameraWatch{nowMs, false, false}; }

const char* CameraWatchFrame(CameraWatch* watch, uint32_t nowMs) {
  watch->lastFrameMs = nowMs;
  if (!watch->stalled) return nullptr;
  watch->stalled = false;
  return "camera: frames again\n";
}

bool CameraWatchWrongLength(CameraWatch* watch) {
  if (watch->wrongLengthSaid) return false;
  watch->wrongLengthSaid = true;
  return true;
}

const char* CameraWatchQuiet(CameraWatch* watch, uint32_t nowMs) {
  if (watch->stalled || nowMs - watch->lastFrameMs < kStallMs) return nullptr;
  watch->stalled = true;
  return "camera: no frames for 2 s\n";
}

uint32_t CameraWatchWaitMs(const CameraWatch& watch, uint32_t nowMs, uint32_t capMs) {
  if (watch.stalled) return capMs;
  const uint32_t since = nowMs - watch.lastFrameMs;
  const uint32_t left = since < kStallMs ? kStallMs - since : 0;
  return left < capMs ? left : capMs;
}
