#include "core/pure/snap_geometry.h"

#include <cstdlib>

void AddWorkAreaStrips(SnapList& list, const SnapRect& w) {
  list.Add({w.left - 1000, w.top, w.left, w.bottom});
  list.Add({w.left, w.top - 1000, w.right, w.top});
  list.Add({w.right, w.top, w.right + 1000, w.bottom});
  list.Add({w.left, w.bottom, w.right, w.bottom + 1000});
}

namespace {

void ShiftX(SnapRect& r, int d) {
  r.left += d;
  r.right += d;
}

void ShiftY(SnapRect& r, int d) {
  r.top += d;
  r.bottom += d;
}

bool Near(int d) { return std::abs(d) < kSnapThreshold; }

}  // namespace

void SnapProposedRect(const SnapList& list, const SnapRect& current, SnapRect& proposed) {
  // Distances are measured against the rectangle as first proposed, while the
  // shifts accumulate in `proposed`.
  const int l = proposed.left, t = proposed.top, r = proposed.right, b = proposed.bottom;
  bool x_snapped = false, y_snapped = false;
  for (int i = 0; i < list.count; i++) {
    const SnapRect& e = list.entries[i];
    if (e == current) continue;
    const bool h_overlap = e.left <= r && e.right >= l;
    const bool v_overlap = e.top <= b && e.bottom >= t;
    // Side by side.
    if (!x_snapped && v_overlap) {
      if (Near(e.right - l)) {
        ShiftX(proposed, e.right - l);
        x_snapped = true;
      } else if (Near(e.left - r)) {
        ShiftX(proposed, e.left - r);
        x_snapped = true;
      }
    }
    // After a side-by-side snap, align tops or bottoms.
    if (!y_snapped && x_snapped && h_overlap) {
      if (Near(e.top - t)) {
        ShiftY(proposed, e.top - t);
        y_snapped = true;
      } else if (Near(e.bottom - b)) {
        ShiftY(proposed, e.bottom - b);
        y_snapped = true;
      }
    }
    // Above or below.
    if (!y_snapped && h_overlap) {
      if (Near(e.bottom - t)) {
        ShiftY(proposed, e.bottom - t);
        y_snapped = true;
      } else if (Near(e.top - b)) {
        ShiftY(proposed, e.top - b);
        y_snapped = true;
      }
    }
    // After an above/below snap, align lefts or rights.
    if (!x_snapped && y_snapped && v_overlap) {
      if (Near(e.left - l)) {
        ShiftX(proposed, e.left - l);
        x_snapped = true;
      } else if (Near(e.right - r)) {
        ShiftX(proposed, e.right - r);
        x_snapped = true;
      }
    }
    if (x_snapped && y_snapped) break;
  }
}
