// Snapping a dragged window's rectangle to a list of rectangles: edges within
// 8 pixels are pulled together. Pure geometry, screen coordinates.
#pragma once

struct SnapRect {
  int left, top, right, bottom;
};

inline bool operator==(const SnapRect& a, const SnapRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

enum { kSnapListCapacity = 260, kSnapThreshold = 8 };

struct SnapList {
  SnapRect entries[kSnapListCapacity];
  int count = 0;
  // Appends unless the list is full; returns 1 when added.
  int Add(const SnapRect& r) {
    if (count >= kSnapListCapacity) return 0;
    entries[count++] = r;
    return 1;
  }
};

// The four strips around the work area, in list order (left, top, right, bottom).
void AddWorkAreaStrips(SnapList& list, const SnapRect& work);

// Moves `proposed` (the dragged window's proposed rectangle) by whole shifts so
// that its edges meet nearby entries; `current` is the window's own rectangle,
// whose list entry never attracts it. Sizes never change.
void SnapProposedRect(const SnapList& list, const SnapRect& current, SnapRect& proposed);
