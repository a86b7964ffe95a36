// Window snapping: the list of rectangles every library window snaps to while
// it is dragged with Ctrl held. The list is a snapshot, rebuilt when a window
// opens or moves; it is read and written by whichever thread handles the
// window's messages: the main window's on the main thread, the others on the
// worker, so a lock keeps the two from tearing it.
#include "core/platform.h"
#include "core/vornix_core.h"

#include "core/pure/snap_geometry.h"

#include <mutex>

namespace {

SnapList g_snap_list;
std::mutex g_snap_lock;

SnapRect FromRect(const RECT& r) { return SnapRect{r.left, r.top, r.right, r.bottom}; }

void AddWindow(HWND window) {
  RECT r;
  if (window && GetWindowRect(window, &r)) g_snap_list.Add(FromRect(r));
}

}  // namespace

void RebuildSnapList() {
  std::lock_guard<std::mutex> hold(g_snap_lock);
  g_snap_list.count = 0;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  AddWorkAreaStrips(g_snap_list, FromRect(work));
  for (int i = 0; i < VnxWindowKindCount(); i++)
    if (auto walk = VnxWindowKindAt(i)->forEachWindow) walk(AddWindow);
  AddWindow(VNXMAINWINDOW);
}

void SnapMovingWindow(HWND window, RECT* proposed) {
  if (GetKeyState(VK_CONTROL) >= 0) return;
  RECT current;
  if (!GetWindowRect(window, &current)) return;
  SnapRect p = FromRect(*proposed);
  std::lock_guard<std::mutex> hold(g_snap_lock);
  SnapProposedRect(g_snap_list, FromRect(current), p);
  *proposed = RECT{p.left, p.top, p.right, p.bottom};
}

LRESULT OnSnapMessage(HWND window, UINT message, LPARAM lp) {
  if (message == WM_MOVING) {
    SnapMovingWindow(window, reinterpret_cast<RECT*>(lp));
    return TRUE;
  }
  RebuildSnapList();
  return 0;
}

int SnapListCount() {
  std::lock_guard<std::mutex> hold(g_snap_lock);
  return g_snap_list.count;
}
