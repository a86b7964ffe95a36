// Modal picking tools: a prompt in the status line, an exclusive-or rubber
// band that follows the mouse, and a message pump until the user clicks,
// cancels or asks the program to stop. The image window procedure only
// records mouse events (the Picking* hooks below); the tool reads and clears
// them. Everything runs on the worker thread, which owns the image windows.
#include "core/platform.h"

#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "text/text_window.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <utility>

// Picking state. Tools write vnx_pick_image and clear the event flags; the
// image window procedure writes positions and sets the flags.
std::atomic<int> vnx_pick_image{-1};
std::atomic<int> vnx_mouse_x{0};
std::atomic<int> vnx_mouse_y{0};
std::atomic<int> vnx_mouse_moved{0};
std::atomic<int> vnx_click_x{0};
std::atomic<int> vnx_click_y{0};
std::atomic<int> vnx_clicked{0};
std::atomic<int> vnx_pick_cancel{0};

// ---- recording, called by the image window procedure --------------------------

namespace {

bool RecordsFor(int n) {
  return vnx_picking.load() && n >= 0 && n == vnx_pick_image.load() && ImageInUse(unsigned(n)) &&
         vnx_images[n].zoom > 0;
}

}  // namespace

void PickingOnMouseMove(int n, int client_x, int client_y) {
  if (!RecordsFor(n)) return;
  int zoom = vnx_images[n].zoom;
  vnx_mouse_x.store(client_x * 100 / zoom);
  vnx_mouse_y.store(client_y * 100 / zoom);
  vnx_mouse_moved.store(1);
}

void PickingOnLeftButton(int n, int client_x, int client_y) {
  if (!RecordsFor(n)) return;
  int zoom = vnx_images[n].zoom;
  vnx_click_x.store(client_x * 100 / zoom);
  vnx_click_y.store(client_y * 100 / zoom);
  vnx_clicked.store(1);
}

bool PickingOnCancelButton(int n) {
  if (!vnx_picking.load()) return false;
  // On any other window the click is swallowed: no menu opens during a pick.
  if (RecordsFor(n)) vnx_pick_cancel.store(1);
  return true;
}

bool PickingIgnoresKeys() { return vnx_picking.load() != 0; }

// ---- the tools ----------------------------------------------------------------

void EndPicking() {
  char text[16];
  snprintf(text, sizeof text, "%d-bit color", vnx_bits_per_pixel);
  VNX_SetStatusText(text);
  vnx_picking.store(0);
  vnx_pick_image.store(-1);
  // While the application runs the worker keeps drops off (a drop then would
  // wait on a mailbox the busy worker does not serve); leave them off.
  if (!vnx_running.load()) DragAcceptFiles(VNXMAINWINDOW, TRUE);
}

namespace {

enum BandKind { BAND_NONE, BAND_ROW, BAND_COLUMN, BAND_PLACE, BAND_BOX, BAND_LINE, BAND_CIRCLE };

struct Band {
  BandKind kind = BAND_NONE;
  unsigned image = 0;
  bool drawn = false;
  int x0 = 0, y0 = 0;   // first point (two-click tools)
  int x = 0, y = 0;     // mouse, or second point
  int r = 0;            // circle radius
  int w = 0, h = 0;     // placed box
};

int RoundedRadius(int dx, int dy) {
  return int(std::floor(std::sqrt(double(dx) * dx + double(dy) * dy) + 0.5));
}

// Exclusive-or drawing: doing it twice at the same place restores the pixels.
void XorBand(const Band& b) {
  // The primitives draw into the current image; something dispatched during
  // the pick may have selected another one.
  vnx_current_image = b.image;
  switch (b.kind) {
    case BAND_NONE: break;
    case BAND_ROW: VNX_XorLine(0, b.y, vnx_images[b.image].width - 1, b.y); break;
    case BAND_COLUMN: VNX_XorLine(b.x, 0, b.x, vnx_images[b.image].height - 1); break;
    case BAND_BOX: VNX_XorBox(b.x0, b.y0, b.x, b.y); break;
    case BAND_LINE: VNX_XorLine(b.x0, b.y0, b.x, b.y); break;
    case BAND_CIRCLE: VNX_XorCircle(b.x0, b.y0, b.r); break;
    case BAND_PLACE: {
      int left = b.x - b.w / 2, top = b.y - b.h / 2;
      int right = left + b.w - 1, bottom = top + b.h - 1;
      VNX_XorBox(left, top, right, bottom);
      if (b.w > 8 && b.h > 8) {
        VNX_XorLine(left + 1, top + 1, right - 1, bottom - 1);
        VNX_XorLine(right - 1, top + 1, left + 1, bottom - 1);
      }
      break;
    }
  }
}

void DrawBand(Band& b) {
  if (b.kind == BAND_NONE || b.drawn) return;
  XorBand(b);
  b.drawn = true;
}

void RemoveBand(Band& b) {
  if (b.kind == BAND_NONE || !b.drawn) return;
  XorBand(b);
  b.drawn = false;
}

// The window procedure's events, each taken (and cleared) once.
bool TakeEvent(std::atomic<int>& flag) {
  if (!flag.load()) return false;
  flag.store(0);
  return true;
}

// Between checks: sleep until a message arrives for this thread (the picked
// window's clicks and moves come as messages) or a Stop or Exit wakes it.
void WaitForUser() { VnxWaitForWork(nullptr, INFINITE); }

// Steps 1 to 3 of every tool. 0 to go on, 2 for a bad image, 1 when another
// pick is already running (a nested pick would corrupt the outer one's state).
int StartPicking(unsigned n, const char* prompt) {
  if (!ImageInUse(n)) return 2;
  // Nested, or asked for once exit has begun (clearing the stop request would
  // make it wait for a click nobody gives): cancelled.
  if (vnx_picking.load() || vnx_quit.load()) return 1;
  VNX_SetStatusText(prompt);
  DragAcceptFiles(VNXMAINWINDOW, FALSE);
  VNX_SelectImage(n);
  vnx_pick_image.store(int(n));
  vnx_clicked.store(0);
  // A cancel left over from a click that also ended the previous tool must not
  // cancel this one.
  vnx_pick_cancel.store(0);
  vnx_stop_request.store(0);
  vnx_picking.store(1);
  return 0;
}

int OneClickTool(unsigned n, BandKind kind, int w, int h, int* x, int* y) {
  int start = StartPicking(n, "Click a point");
  if (start) return start;
  *x = *y = 0;
  Band band;
  band.kind = kind;
  band.image = n;
  band.w = w;
  band.h = h;
  if (kind != BAND_NONE) {
    band.x = vnx_mouse_x.load();
    band.y = vnx_mouse_y.load();
    DrawBand(band);
    InvalidateImageWindow(n);
  }
  VNX_DoEvents();
  if (vnx_stop_request.load()) {
    EndPicking();
    return 0;
  }
  bool taken = false;
  for (;;) {
    if (taken) break;
    if (!ImageInUse(n)) {  // its window was closed during the pick
      EndPicking();
      return 1;
    }
    if (TakeEvent(vnx_mouse_moved)) {
      RemoveBand(band);
      band.x = vnx_mouse_x.load();
      band.y = vnx_mouse_y.load();
      DrawBand(band);
      InvalidateImageWindow(n);
    }
    if (TakeEvent(vnx_clicked)) {
      RemoveBand(band);
      InvalidateImageWindow(n);
      *x = vnx_click_x.load();
      *y = vnx_click_y.load();
      taken = true;
    }
    if (!taken && TakeEvent(vnx_pick_cancel)) {
      RemoveBand(band);
      InvalidateImageWindow(n);
      EndPicking();
      return 1;
    }
    if (!taken) WaitForUser();
    VNX_DoEvents();
    if (vnx_stop_request.load()) break;
  }
  vnx_current_image = n;  // the command that follows works on the picked image
  EndPicking();
  return 0;
}

// What a two-click tool has taken so far, in click order: nothing (all 0),
// the first point with the second following the mouse, or both points.
struct TwoClicks {
  bool started = false;          // the tool ran (it did not refuse the image)
  bool second_clicked = false;   // false: the second point is provisional
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One run of a two-click tool: phase 0 waits for the first click, phase 1
// for the second while the band follows the mouse, phase 2 is done.
struct TwoClickRun {
  Band band;
  TwoClicks* clicks;
  int phase = 0;

  void TakeBandPoints() {
    clicks->x0 = band.x0;
    clicks->y0 = band.y0;
    clicks->x1 = band.x;
    clicks->y1 = band.y;
  }
  // The first point is also the second for now: a one-pixel band (none for the circle).
  void FirstClick() {
    band.x0 = band.x = vnx_click_x.load();
    band.y0 = band.y = vnx_click_y.load();
    band.r = 0;
    TakeBandPoints();
    DrawBand(band);
    InvalidateImageWindow(band.image);
    VNX_SetStatusText("Click the second point");
    phase = 1;
  }
  void SecondClick() {
    RemoveBand(band);
    InvalidateImageWindow(band.image);
    band.x = vnx_click_x.load();
    band.y = vnx_click_y.load();
    TakeBandPoints();
    clicks->second_clicked = true;
    phase = 2;
  }
  // A cancel after the first click starts over.
  void StartOver() {
    RemoveBand(band);
    InvalidateImageWindow(band.image);
    VNX_SetStatusText("Click the first point");
    phase = 0;
  }
  void FollowMouse() {
    RemoveBand(band);
    band.x = vnx_mouse_x.load();
    band.y = vnx_mouse_y.load();
    band.r = RoundedRadius(band.x - band.x0, band.y - band.y0);
    // Provisional: a stop request now returns it as the second point.
    TakeBandPoints();
    DrawBand(band);
    InvalidateImageWindow(band.image);
  }
};

int TwoClickTool(unsigned n, BandKind kind, TwoClicks* clicks) {
  int start = StartPicking(n, "Click the first point");
  if (start) return start;
  clicks->started = true;
  TwoClickRun run;
  run.band.kind = kind;
  run.band.image = n;
  run.clicks = clicks;
  VNX_DoEvents();
  if (vnx_stop_request.load()) {
    EndPicking();
    return 0;
  }
  for (;;) {
    if (!ImageInUse(n)) {
      EndPicking();
      return 1;
    }
    if (run.phase == 0 && TakeEvent(vnx_clicked)) run.FirstClick();
    if (run.phase == 1 && TakeEvent(vnx_clicked)) run.SecondClick();
    if (run.phase < 2 && TakeEvent(vnx_pick_cancel)) {
      if (run.phase == 0) {
        EndPicking();
        return 1;
      }
      run.StartOver();
    }
    if (run.phase == 1 && TakeEvent(vnx_mouse_moved)) run.FollowMouse();
    if (run.phase != 2) WaitForUser();
    VNX_DoEvents();
    if (vnx_stop_request.load() || run.phase == 2) break;
  }
  vnx_current_image = n;
  EndPicking();
  return 0;
}

}  // namespace

int VNX_PickPoint(unsigned n, int* x, int* y) { return OneClickTool(n, BAND_NONE, 0, 0, x, y); }
int VNX_PickRow(unsigned n, int* x, int* y) { return OneClickTool(n, BAND_ROW, 0, 0, x, y); }
int VNX_PickColumn(unsigned n, int* x, int* y) { return OneClickTool(n, BAND_COLUMN, 0, 0, x, y); }
int VNX_PlaceRect(unsigned n, int w, int h, int* x, int* y) { return OneClickTool(n, BAND_PLACE, w, h, x, y); }

int VNX_PickRect(unsigned n, int* x0, int* y0, int* x1, int* y1) {
  TwoClicks c;
  const int result = TwoClickTool(n, BAND_BOX, &c);
  if (!c.started) return result;
  if (c.second_clicked) {
    if (c.x0 > c.x1) std::swap(c.x0, c.x1);
    if (c.y0 > c.y1) std::swap(c.y0, c.y1);
  }
  *x0 = c.x0;
  *y0 = c.y0;
  *x1 = c.x1;
  *y1 = c.y1;
  return result;
}

int VNX_PickLine(unsigned n, int* x0, int* y0, int* x1, int* y1) {
  TwoClicks c;
  const int result = TwoClickTool(n, BAND_LINE, &c);
  if (!c.started) return result;
  *x0 = c.x0;
  *y0 = c.y0;
  *x1 = c.x1;
  *y1 = c.y1;
  return result;
}

int VNX_PickCircle(unsigned n, int* cx, int* cy, int* r) {
  TwoClicks c;
  const int result = TwoClickTool(n, BAND_CIRCLE, &c);
  if (!c.started) return result;
  *cx = c.x0;
  *cy = c.y0;
  *r = RoundedRadius(c.x1 - c.x0, c.y1 - c.y0);
  return result;
}

// ---- drawing commands of the tool menu ------------------------------------------

namespace {

void ColourPick(unsigned n) {
  int x, y;
  if (VNX_PickPoint(n, &x, &y) != 0) return;
  if (!ImageInUse(n)) return;
  vnx_current_image = n;
  vnx_color = VNX_GetPixel(x, y);
  if (vnx_images[n].bits == 8) {
    uint32_t table[256];
    ReadImageColourWords(n, table);
    vnx_tttc = table[vnx_color & 0xFF];
  } else {
    vnx_tttc = vnx_color;
  }
}

int DrawTextCommand(unsigned n) {
  int x, y;
  int result = VNX_PickPoint(n, &x, &y);
  if (result != 0) return result;
  EnsureTextWindow();
  VNX_Printf("Text>");
  char line[512];
  line[0] = 0;
  VNX_Input(line);
  // The console waited: the image may have gone or another become current.
  if (!ImageInUse(n)) return 1;
  if (vnx_current_image != n) VNX_SelectImage(n);
  vnx_tx = vnx_tx0 = x;
  vnx_ty = y;
  vnx_tc = vnx_color;
  VNX_ImagePrintf("%s", line);
  return 0;
}

}  // namespace

void RunDrawingCommand(unsigned n, int command) {
  if (!ImageInUse(n)) return;
  if (command == IDM_IW_COLOUR_PICK) {
    ColourPick(n);
    return;
  }
  VNX_SelectImage(n);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, r = 0;
  int result = 1;
  switch (command) {
    case IDM_IW_DRAW_LINE:
      if ((result = VNX_PickLine(n, &x0, &y0, &x1, &y1)) == 0) VNX_Line(x0, y0, x1, y1, vnx_color);
      break;
    case IDM_IW_DRAW_LINE_HORZ:
      if ((result = VNX_PickRow(n, &x0, &y0)) == 0) VNX_Line(0, y0, vnx_images[n].width - 1, y0, vnx_color);
      break;
    case IDM_IW_DRAW_LINE_VERT:
      if ((result = VNX_PickColumn(n, &x0, &y0)) == 0) VNX_Line(x0, 0, x0, vnx_images[n].height - 1, vnx_color);
      break;
    case IDM_IW_DRAW_BOX:
      if ((result = VNX_PickRect(n, &x0, &y0, &x1, &y1)) == 0) VNX_Box(x0, y0, x1, y1);
      break;
    case IDM_IW_DRAW_BOX_FILL:
      if ((result = VNX_PickRect(n, &x0, &y0, &x1, &y1)) == 0) VNX_FillBox(x0, y0, x1, y1);
      break;
    case IDM_IW_DRAW_BOX_FILL_XOR:
      if ((result = VNX_PickRect(n, &x0, &y0, &x1, &y1)) == 0) VNX_XorFillBox(x0, y0, x1, y1);
      break;
    case IDM_IW_DRAW_CIRCLE:
      if ((result = VNX_PickCircle(n, &x0, &y0, &r)) == 0) VNX_Circle(x0, y0, r, vnx_color);
      break;
    case IDM_IW_DRAW_CIRCLE_FILL:
      if ((result = VNX_PickCircle(n, &x0, &y0, &r)) == 0) VNX_FillCircle(x0, y0, r);
      break;
    case IDM_IW_DRAW_CIRCLE_FILL_XOR:
      if ((result = VNX_PickCircle(n, &x0, &y0, &r)) == 0) VNX_XorFillCircle(x0, y0, r);
      break;
    case IDM_IW_DRAW_TEXT:
      result = DrawTextCommand(n);
      break;
    case IDM_IW_PAINT:
      if ((result = VNX_PickPoint(n, &x0, &y0)) == 0) VNX_Paint(x0, y0);
      break;
    default:
      return;
  }
  if (result == 0) InvalidateImageWindow(vnx_current_image < 256 ? vnx_current_image : n);
}
