// Faults the built-in simulated camera can be told to show (--camera-fault=KIND),
// so that what the program does with a misbehaving camera can be seen and
// tested without one. No platform headers.
#pragma once

enum CameraFaultKind {
  kCameraFaultNone = 0,
  kCameraFaultStall,     // stall:S:D  delivers S seconds, nothing for D seconds, then delivers again
  kCameraFaultSize,      // size:WxH   offers and delivers W x H frames whatever is asked
  kCameraFaultLost,      // lost:S     after S seconds stops and reports the device lost
  kCameraFaultZeroTime,  // zero-time  every sample carries the sample time 0
};

struct CameraFault {
  CameraFaultKind kind;
  double after;    // seconds of streaming before the stall or the loss
  double length;   // seconds the stall lasts
  int width, height;
};

constexpr int kCameraFaultMaxSide = 4096;
constexpr double kCameraFaultMaxSeconds = 1.0e6;

// The accepted kinds, as a user reads them.
extern const char kCameraFaultKinds[];

// Parses KIND. Seconds are plain decimals (digits, optionally a point and
// more digits) up to a million; sizes whole numbers from 1 to 4096. Answers
// true and fills *fault, or false (and leaves *fault alone) for anything else.
bool ParseCameraFault(const char* text, CameraFault* fault);
