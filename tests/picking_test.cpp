// Picking tools driven by posted mouse messages, as a user's clicks arrive:
// a thread timer plays a script of events, each posted only once the tool has
// taken the one before, while the tool pumps the test thread's messages.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "support/test_runtime.h"
#include "text/line_input_seam.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- scripted user -----------------------------------------------------------

using Step = std::function<bool()>;  // true when done; false to be asked again
// Shared by ScriptRun and the timer callback: the script, the index of the next step, and the tick
// of the last step that completed.
std::vector<Step> g_steps;
size_t g_next = 0;
DWORD g_last_progress = 0;

// Fires every 5 ms while something pumps this thread's messages, which during a pick is the tool's
// own loop. A step that returns false is tried again on the next tick. After 20 seconds without
// progress while a pick runs, the test fails and a stop request is raised so the tool returns
// instead of hanging.
void CALLBACK PlayNextStep(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next < g_steps.size() && g_steps[g_next]()) {
    g_next++;
    g_last_progress = GetTickCount();
  } else if (vnx_picking.load() && GetTickCount() - g_last_progress > 20000) {
    // A tool that never takes up the script would hang the test: fail and get out.
    ADD_FAILURE() << "tool still waiting at step " << g_next;
    g_last_progress = GetTickCount();
    vnx_stop_request.store(1);
  }
}

// Installs a thread timer in the constructor and kills it in the destructor. It must be built
// before the tool is called, since only the tool's pumping runs the steps. The script lives in
// globals, so only one run can exist at a time.
struct ScriptRun {
  UINT_PTR timer;
  explicit ScriptRun(std::vector<Step> steps) {
    g_steps = std::move(steps);
    g_next = 0;
    g_last_progress = GetTickCount();
    timer = SetTimer(nullptr, 0, 5, PlayNextStep);
  }
  ~ScriptRun() {
    KillTimer(nullptr, timer);
    g_steps.clear();
  }
  // True once every step has returned true.
  bool Finished() const { return g_next == g_steps.size(); }
};

// The previous event has been taken by the tool.
bool Idle() { return vnx_picking.load() && !vnx_clicked.load() && !vnx_pick_cancel.load(); }

HWND WindowOf(unsigned n) { return vnx_images[n].window; }

// Coordinates are client pixels of the zoomed window, not image pixels; the step waits until the
// tool has taken the previous event.
Step Move(unsigned n, int cx, int cy) {
  return [=] {
    if (!Idle()) return false;
    PostMessageW(WindowOf(n), WM_MOUSEMOVE, 0, MAKELPARAM(cx, cy));
    return true;
  };
}
Step Click(unsigned n, int cx, int cy) {
  return [=] {
    if (!Idle()) return false;
    PostMessageW(WindowOf(n), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
    return true;
  };
}
// The button steps press at client (1, 1); the position does not matter for them.
Step RightClick(unsigned n) {
  return [=] {
    if (!Idle()) return false;
    PostMessageW(WindowOf(n), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1));
    return true;
  };
}
Step MiddleClick(unsigned n) {
  return [=] {
    if (!Idle()) return false;
    PostMessageW(WindowOf(n), WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 1));
    return true;
  };
}
// Runs `check` once the tool has taken everything posted so far.
Step Then(std::function<void()> check) {
  // Also waits until vnx_mouse_moved is cleared, so a check after Move sees the band already
  // redrawn.
  return [=] {
    if (!Idle() || vnx_mouse_moved.load()) return false;
    check();
    return true;
  };
}
// Let the tool go round its loop a few times before the next step.
Step Wait(int ticks) {
  // The counter sits in a shared_ptr because std::function copies the lambda while the same count
  // must fall across calls. Wait(10) returns false nine times and true on the tenth tick.
  auto left = std::make_shared<int>(ticks);
  return [=] { return --*left <= 0; };
}

// ---- fixture -------------------------------------------------------------------

std::string Trimmed(const std::string& s) {
  // An empty or all-space string returns "" instead of a substring built from npos.
  size_t a = s.find_first_not_of(' ');
  size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Image 1 is 100 by 60 at zoom 200, so every client coordinate is twice the image coordinate, and
// Then checks that inspect pixels run from inside the tool's loop.
class Picking : public testing::Test {
 protected:
  static HWND status;
  static void SetUpTestSuite() {
    VnxTestInit();
    // A status line of our own, so the prompts can be read back.
    status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 234, 20, VNXMAINWINDOW, nullptr,
                             vnx_hinstance, nullptr);
    vnx_status_window = status;
    // Keeps real mouse movement from sending moves that would mix with the scripted ones.
    SetCursorPos(1900, 1060);  // keep the real cursor off the image windows
  }
  void SetUp() override {
    ResetImageTables();
    vnx_stop_request.store(0);
    ASSERT_EQ(0, VNX_CreateImage(1, "pick", 0, 0, 100, 60, 200));
    ASSERT_EQ(200, vnx_images[1].zoom);
    FillPattern(1);
    PumpFor(20);
    // Clears what SetUp caused so that only messages from the test itself reach the main window's
    // record.
    ClearTestMainWindowMessages();
  }
  void TearDown() override {
    // Destroys all 256 slots, whichever ones a test created.
    for (unsigned n = 0; n < 256; n++) VNX_DestroyImage(n);
    PumpFor(10);
  }
  // Red is 2x, green 3y and blue (x + y) & 0xFF; with x below 100 and y below 60 each channel fits
  // a byte. For example (4, 4) gives 0x080C08.
  static void FillPattern(unsigned n) {
    const ImageRecord& r = vnx_images[n];
    for (int y = 0; y < r.height; y++)
      for (int x = 0; x < r.width; x++)
        vnx_pixels32[n][y * r.width + x] = uint32_t((x * 2) << 16 | (y * 3) << 8 | ((x + y) & 0xFF));
  }
  static uint32_t Pixel(unsigned n, int x, int y) { return vnx_pixels32[n][y * vnx_images[n].width + x]; }
  static uint32_t PatternAt(int x, int y) { return uint32_t((x * 2) << 16 | (y * 3) << 8 | ((x + y) & 0xFF)); }
  // Any difference from the pattern counts, whether the pixel was inverted or painted.
  static bool Inverted(unsigned n, int x, int y) { return Pixel(n, x, y) != PatternAt(x, y); }
  static int ChangedPixels(unsigned n) {
    int changed = 0;
    const ImageRecord& r = vnx_images[n];
    for (int y = 0; y < r.height; y++)
      for (int x = 0; x < r.width; x++) changed += Pixel(n, x, y) != PatternAt(x, y);
    return changed;
  }
  static std::string Status() { return Trimmed(WindowTextOf(status)); }
  static std::string IdleStatus() { return std::to_string(vnx_bits_per_pixel) + "-bit color"; }
  // After a pick ends the flag is clear, no image is recorded, and the status line is back to the
  // colour-depth text.
  void ExpectIdleState() {
    EXPECT_EQ(0, vnx_picking.load());
    EXPECT_EQ(-1, vnx_pick_image.load());
    EXPECT_EQ(IdleStatus(), Status());
  }
};
HWND Picking::status = nullptr;

// ---- the tools -------------------------------------------------------------------

TEST_F(Picking, ClientPositionsAreScaledByTheZoom) {
  int x = -1, y = -1;
  std::string prompt;
  // A move to client (37, 11) truncates to image (18, 5); the click at (101, 51) gives (50, 25).
  ScriptRun run({Then([&] { prompt = Status(); }), Move(1, 37, 11), Then([&] {
                   EXPECT_EQ(18, vnx_mouse_x.load());
                   EXPECT_EQ(5, vnx_mouse_y.load());
                 }),
                 Click(1, 101, 51)});
  EXPECT_EQ(0, VNX_PickPoint(1, &x, &y));
  EXPECT_TRUE(run.Finished());
  EXPECT_EQ(50, x);
  EXPECT_EQ(25, y);
  EXPECT_EQ("Click a point", prompt);
  EXPECT_EQ(1u, vnx_current_image);
  EXPECT_EQ(0, ChangedPixels(1));
  ExpectIdleState();
}

TEST_F(Picking, RowBandFollowsTheMouseAndIsGoneAfterTheClick) {
  vnx_mouse_x.store(4);
  // The band starts at these stored coordinates before any move arrives, so the whole 100-pixel
  // row 7 is inverted at once.
  vnx_mouse_y.store(7);  // last known position: the band starts there
  int x = -1, y = -1;
  ScriptRun run({Then([&] {
                   EXPECT_EQ(100, ChangedPixels(1)) << "row 7 inverted";
                   EXPECT_TRUE(Inverted(1, 0, 7));
                   EXPECT_TRUE(Inverted(1, 99, 7));
                 }),
                 Move(1, 20, 60), Then([&] {
                   EXPECT_EQ(100, ChangedPixels(1));
                   EXPECT_TRUE(Inverted(1, 50, 30));
                   EXPECT_FALSE(Inverted(1, 50, 7));
                 }),
                 Click(1, 20, 80)});
  EXPECT_EQ(0, VNX_PickRow(1, &x, &y));
  EXPECT_EQ(10, x);
  EXPECT_EQ(40, y);
  EXPECT_EQ(0, ChangedPixels(1));
  ExpectIdleState();
}

TEST_F(Picking, ColumnBandAndCancel) {
  vnx_mouse_x.store(9);
  vnx_mouse_y.store(0);
  int x = -1, y = -1;
  // The 60 inverted pixels are column 9 down the whole height; a middle click cancels, returning 1
  // with zeroed outputs and the band removed.
  ScriptRun run({Then([&] { EXPECT_EQ(60, ChangedPixels(1)); }), MiddleClick(1)});
  EXPECT_EQ(1, VNX_PickColumn(1, &x, &y));
  EXPECT_EQ(0, ChangedPixels(1));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  ExpectIdleState();
}

TEST_F(Picking, RectRightClickInTheSecondPhaseStartsOver) {
  int x0, y0, x1, y1;
  std::vector<std::string> prompts;
  auto note = [&] { prompts.push_back(Status()); };
  // The first click lands on (20, 20), a one-pixel box until the move to (30, 25). A right click
  // then restarts the first phase. The clicks at image (40, 45) then (5, 15) come back ordered,
  // smaller corner first.
  ScriptRun run({Then(note), Click(1, 40, 40), Then(note), Then([&] {
                   EXPECT_EQ(1, ChangedPixels(1)) << "degenerate box: one pixel";
                   EXPECT_TRUE(Inverted(1, 20, 20));
                 }),
                 Move(1, 60, 50), Then([&] { EXPECT_TRUE(Inverted(1, 30, 25)); }), RightClick(1), Then(note),
                 Then([&] { EXPECT_EQ(0, ChangedPixels(1)) << "box removed on cancel"; }),
                 // the user starts over: second corner above and left of the first
                 Click(1, 80, 90), Then(note), Click(1, 10, 30)});
  EXPECT_EQ(0, VNX_PickRect(1, &x0, &y0, &x1, &y1));
  EXPECT_TRUE(run.Finished());
  EXPECT_EQ(5, x0);
  EXPECT_EQ(15, y0);
  EXPECT_EQ(40, x1);
  EXPECT_EQ(45, y1);
  EXPECT_EQ((std::vector<std::string>{"Click the first point", "Click the second point", "Click the first point",
                                      "Click the second point"}),
            prompts);
  EXPECT_EQ(0, ChangedPixels(1));
  ExpectIdleState();
}

TEST_F(Picking, RectRightClickInTheFirstPhaseCancels) {
  int x0 = 9, y0 = 9, x1 = 9, y1 = 9;
  // A right click before any point cancels: the result is 1 and all four outputs are zeroed from
  // their initial 9.
  ScriptRun run({RightClick(1)});
  EXPECT_EQ(1, VNX_PickRect(1, &x0, &y0, &x1, &y1));
  EXPECT_EQ(0, x0 + y0 + x1 + y1);
  EXPECT_EQ(0, ChangedPixels(1));
  ExpectIdleState();
}

TEST_F(Picking, LineKeepsClickOrder) {
  int x0, y0, x1, y1;
  // The points are not reordered: (90, 50) stays first although (2, 3) lies above and left of it.
  ScriptRun run({Click(1, 180, 100), Move(1, 20, 20), Then([&] {
                   EXPECT_TRUE(Inverted(1, 90, 50));
                   EXPECT_TRUE(Inverted(1, 10, 10));
                 }),
                 Click(1, 4, 6)});
  EXPECT_EQ(0, VNX_PickLine(1, &x0, &y0, &x1, &y1));
  EXPECT_EQ(90, x0);
  EXPECT_EQ(50, y0);
  EXPECT_EQ(2, x1);
  EXPECT_EQ(3, y1);
  EXPECT_EQ(0, ChangedPixels(1));
}

TEST_F(Picking, CircleRadiusIsRounded) {
  struct Case {
    int dx, dy, r;
  } cases[] = {{3, 4, 5}, {1, 1, 1}, {0, 0, 0}, {-6, 8, 10}, {2, 2, 3}};
  for (const Case& c : cases) {
    int cx, cy, r = -1;
    const int x = 50, y = 30;
    // The empty Then waits until the move has been drawn before the second click is posted.
    ScriptRun run({Click(1, 2 * x, 2 * y), Move(1, 2 * (x + c.dx), 2 * (y + c.dy)), Then([] {}),
                   Click(1, 2 * (x + c.dx), 2 * (y + c.dy))});
    EXPECT_EQ(0, VNX_PickCircle(1, &cx, &cy, &r));
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
    EXPECT_EQ(c.r, r) << c.dx << "," << c.dy;
    EXPECT_EQ(0, ChangedPixels(1));
  }
}

TEST_F(Picking, PlaceRectDrawsBoxWithDiagonalsCentredOnTheMouse) {
  int x, y;
  vnx_mouse_x.store(0);
  vnx_mouse_y.store(0);
  {
    // The box's top-left is the mouse minus half the size, (30 - 10, 20 - 5), and it spans width
    // and height inclusive. The click at (61, 41) still truncates to (30, 20), which is returned
    // as the centre.
    ScriptRun run({Move(1, 60, 40), Then([&] {
                     // mouse (30, 20), 20 x 10: box from (20, 15) to (39, 24)
                     EXPECT_TRUE(Inverted(1, 20, 15));
                     EXPECT_TRUE(Inverted(1, 39, 24));
                     EXPECT_FALSE(Inverted(1, 19, 15));
                     EXPECT_TRUE(Inverted(1, 21, 16)) << "diagonal";
                     EXPECT_TRUE(Inverted(1, 38, 16)) << "other diagonal";
                   }),
                   Click(1, 61, 41)});
    EXPECT_EQ(0, VNX_PlaceRect(1, 20, 10, &x, &y));
  }
  EXPECT_EQ(30, x);
  EXPECT_EQ(20, y);
  EXPECT_EQ(0, ChangedPixels(1));

  {
    // 8 x 8: the outline only, from (26, 16) to (33, 23)
    ScriptRun run({Move(1, 60, 40), Then([&] {
                     EXPECT_TRUE(Inverted(1, 26, 16));
                     EXPECT_TRUE(Inverted(1, 33, 23));
                     // (27, 17) sits on where a diagonal would run, so this size is drawn with no
                     // diagonals.
                     EXPECT_FALSE(Inverted(1, 27, 17));
                   }),
                   Click(1, 60, 40)});
    EXPECT_EQ(0, VNX_PlaceRect(1, 8, 8, &x, &y));
  }
  EXPECT_EQ(0, ChangedPixels(1));
}

TEST_F(Picking, KeysAndOtherWindowsAreIgnoredDuringAPick) {
  ASSERT_EQ(0, VNX_CreateImage(2, "other", 300, 0, 50, 50, 100));
  int x, y;
  // Keys to both images and every button on image 2 must be ignored; Wait gives the tool ten ticks
  // to react wrongly before the check.
  ScriptRun run({[] {
                   PostMessageW(WindowOf(1), WM_KEYDOWN, 'X', 0);
                   PostMessageW(WindowOf(1), WM_KEYDOWN, VK_ESCAPE, 0);
                   PostMessageW(WindowOf(2), WM_KEYDOWN, 'S', 0);
                   return true;
                 },
                 RightClick(2), MiddleClick(2), Move(2, 7, 7), Click(2, 9, 9), Wait(10),
                 Then([] { EXPECT_EQ(1, vnx_picking.load()) << "still picking"; }), Click(1, 8, 6)});
  EXPECT_EQ(0, VNX_PickPoint(1, &x, &y));
  // Client (8, 6) on image 1 gives (4, 3).
  EXPECT_EQ(4, x);
  EXPECT_EQ(3, y);
  EXPECT_TRUE(TestMainWindowMessages().empty()) << "no key reached the main window";
}

TEST_F(Picking, StopRequestEndsAtOnceAndLeavesTheBand) {
  int x0, y0, x1, y1;
  // The stop comes after the first point (10, 10) and a move to (30, 30), so the pick returns 0
  // with the moved point as its second corner.
  ScriptRun run({Click(1, 20, 20), Move(1, 60, 60), Then([] {}), [] {
                   vnx_stop_request.store(1);
                   return true;
                 }});
  EXPECT_EQ(0, VNX_PickRect(1, &x0, &y0, &x1, &y1));
  EXPECT_EQ(10, x0);
  EXPECT_EQ(10, y0);
  EXPECT_EQ(30, x1) << "the second point is the provisional one set so far";
  EXPECT_EQ(30, y1);
  EXPECT_GT(ChangedPixels(1), 0) << "the band stays after a stop";
  ExpectIdleState();
  // Clears the flag the stop left set, so later code in this process starts without it.
  vnx_stop_request.store(0);
}

TEST_F(Picking, StopAlreadyRequestedIsClearedAtTheStart) {
  vnx_stop_request.store(1);
  int x, y;
  ScriptRun run({Click(1, 10, 10)});
  EXPECT_EQ(0, VNX_PickPoint(1, &x, &y));
  EXPECT_EQ(5, x);
  EXPECT_EQ(0, vnx_stop_request.load());
}

TEST_F(Picking, BadImagesAndNestedPicks) {
  int a = 7, b = 7, c = 7, d = 7;
  // Slot 256 is out of range, 3 and 300 are never created: each call returns 2, leaves the outputs
  // as they were and starts no pick.
  EXPECT_EQ(2, VNX_PickPoint(256, &a, &b));
  EXPECT_EQ(2, VNX_PickRect(3, &a, &b, &c, &d));
  EXPECT_EQ(2, VNX_PlaceRect(300, 5, 5, &a, &b));
  EXPECT_EQ(7, a);
  EXPECT_EQ(0, vnx_picking.load());
  EXPECT_EQ(-1, vnx_pick_image.load());

  int nested = -1;
  // The nested call runs inside the first pick's loop and is refused with 1; the outer pick then
  // completes normally.
  ScriptRun run({Then([&] { nested = VNX_PickPoint(1, &c, &d); }), Click(1, 2, 2)});
  EXPECT_EQ(0, VNX_PickPoint(1, &a, &b));
  EXPECT_EQ(1, nested) << "a second pick while one runs is refused";
}

TEST_F(Picking, ClosingThePickedWindowCancels) {
  int x, y;
  ScriptRun run({[] {
    // Closing the window during a row pick ends it with 1 and frees the image slot.
    PostMessageW(WindowOf(1), WM_CLOSE, 0, 0);
    return true;
  }});
  vnx_mouse_x.store(3);
  vnx_mouse_y.store(3);
  EXPECT_EQ(1, VNX_PickRow(1, &x, &y));
  EXPECT_EQ(0u, vnx_images[1].in_use);
  ExpectIdleState();
}

// Reads the extended style bit that DragAcceptFiles toggles.
bool MainWindowTakesDrops() { return (GetWindowLongW(VNXMAINWINDOW, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }

TEST_F(Picking, MainWindowRefusesDropsDuringAPick) {
  DragAcceptFiles(VNXMAINWINDOW, TRUE);
  bool during = true;
  int x, y;
  {
    ScriptRun run({Then([&] { during = MainWindowTakesDrops(); }), Click(1, 2, 2)});
    EXPECT_EQ(0, VNX_PickPoint(1, &x, &y));
  }
  EXPECT_FALSE(during);
  EXPECT_TRUE(MainWindowTakesDrops());

  // Picking inside the running application leaves drops off, as the run has them.
  vnx_running.store(1);
  DragAcceptFiles(VNXMAINWINDOW, FALSE);
  {
    ScriptRun run({Click(1, 2, 2)});
    EXPECT_EQ(0, VNX_PickPoint(1, &x, &y));
  }
  vnx_running.store(0);
  EXPECT_FALSE(MainWindowTakesDrops());
  DragAcceptFiles(VNXMAINWINDOW, TRUE);
}

TEST_F(Picking, ALeftOverCancelDoesNotEndTheNextPick) {
  // A stale cancel must be cleared at the start; otherwise this pick would return at once instead
  // of taking (15, 15).
  vnx_pick_cancel.store(1);
  int x, y;
  ScriptRun run({Click(1, 30, 30)});
  EXPECT_EQ(0, VNX_PickPoint(1, &x, &y));
  EXPECT_EQ(15, x);
}

// ---- drawing commands -----------------------------------------------------------

TEST_F(Picking, DrawingCommandsDrawWithThePickedValues) {
  vnx_color = 0x00FF00FF;
  {
    // Corners (10, 10) and (30, 20); only the outline takes the colour.
    ScriptRun box({Click(1, 20, 20), Click(1, 60, 40)});
    RunDrawingCommand(1, 1036);  // Draw Box, Normal
  }
  EXPECT_EQ(vnx_color, Pixel(1, 10, 10));
  EXPECT_EQ(vnx_color, Pixel(1, 30, 20));
  EXPECT_EQ(PatternAt(20, 15), Pixel(1, 20, 15)) << "inside untouched";

  FillPattern(1);
  {
    // A click at client y 100 is image row 50, coloured across its full width.
    ScriptRun row({Click(1, 0, 100)});
    RunDrawingCommand(1, 1034);  // Draw Line, Horz.
  }
  for (int x : {0, 50, 99}) EXPECT_EQ(vnx_color, Pixel(1, x, 50));

  FillPattern(1);
  {
    ScriptRun cancelled({RightClick(1)});
    RunDrawingCommand(1, 1039);  // Draw Circle, Normal: cancelled, nothing drawn
  }
  EXPECT_EQ(0, ChangedPixels(1));

  FillPattern(1);
  {
    // Centre (50, 30) and rim (60, 30): (57, 30) lies inside the disc and (62, 30) outside.
    ScriptRun circle({Click(1, 100, 60), Click(1, 120, 60)});
    RunDrawingCommand(1, 1040);  // Draw Circle, Fill: radius 10 about (50, 30)
  }
  EXPECT_EQ(vnx_color, Pixel(1, 50, 30));
  EXPECT_EQ(vnx_color, Pixel(1, 57, 30));
  EXPECT_EQ(PatternAt(62, 30), Pixel(1, 62, 30));
  EXPECT_EQ(1u, vnx_current_image);
}

// Every drawing command of the tool menu, picked with clicks as a user makes
// them: the pixels of its shape (from the picked points' geometry) take the
// drawing colour or are inverted, and no other pixel changes.
TEST_F(Picking, EveryDrawingCommandDrawsItsShapeAndNothingElse) {
  using Shape = std::function<bool(int x, int y)>;
  // Inclusive on both ends, matching the inclusive spans of boxes and lines.
  auto between = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  // The disc of radius 3: rows 0 and +-1 reach 3 either side, +-2 reach 2, +-3 reach 1.
  auto disc3 = [](int dx, int dy) {
    static const int kHalf[] = {3, 3, 2, 1};
    return std::abs(dy) <= 3 && std::abs(dx) <= kHalf[std::abs(dy)];
  };
  // Its outline: the disc's pixels with a 4-neighbour outside the disc.
  auto circle3 = [=](int dx, int dy) {
    // A disc pixel is on the rim if any of its four neighbours falls outside the disc.
    return disc3(dx, dy) && !(disc3(dx - 1, dy) && disc3(dx + 1, dy) && disc3(dx, dy - 1) && disc3(dx, dy + 1));
  };
  enum Effect { kColour, kInvert };
  struct Case {
    const char* what;
    int command;
    std::vector<std::pair<int, int>> clicks;  // image pixels
    Shape shape;
    Effect effect;
    std::function<void()> prepare;
  };
  // The pixels expected from (20, 10) to (23, 11).
  const std::set<std::pair<int, int>> line{{20, 10}, {21, 10}, {22, 11}, {23, 11}};
  const Case cases[] = {
      {"line: (20,10)-(23,11)", 1032, {{20, 10}, {23, 11}},
       [&](int x, int y) { return line.count({x, y}) > 0; }, kColour, nullptr},
      {"horizontal line: row 17", 1034, {{30, 17}}, [](int, int y) { return y == 17; }, kColour, nullptr},
      {"vertical line: column 42", 1035, {{42, 5}}, [](int x, int) { return x == 42; }, kColour, nullptr},
      {"box outline, corners given bottom-right first", 1036, {{60, 40}, {50, 30}},
       [&](int x, int y) {
         return ((x == 50 || x == 60) && between(y, 30, 40)) || ((y == 30 || y == 40) && between(x, 50, 60));
       },
       kColour, nullptr},
      {"filled box", 1037, {{5, 5}, {14, 9}}, [&](int x, int y) { return between(x, 5, 14) && between(y, 5, 9); },
       kColour, nullptr},
      {"inverted filled box", 1038, {{70, 50}, {79, 55}},
       [&](int x, int y) { return between(x, 70, 79) && between(y, 50, 55); }, kInvert, nullptr},
      {"circle: rim 2 right, 2 down rounds to radius 3", 1039, {{30, 30}, {32, 32}},
       [&](int x, int y) { return circle3(x - 30, y - 30); }, kColour, nullptr},
      {"filled circle", 1040, {{70, 20}, {70, 23}}, [&](int x, int y) { return disc3(x - 70, y - 20); }, kColour,
       nullptr},
      {"inverted filled circle", 1041, {{50, 45}, {47, 45}}, [&](int x, int y) { return disc3(x - 50, y - 45); },
       kInvert, nullptr},
      {"paint: a black 20 x 10 region among the pattern's other colours", 1043, {{15, 45}},
       [&](int x, int y) { return between(x, 10, 29) && between(y, 40, 49); }, kColour,
       [] {
         // The pattern is zero only at (0, 0), outside this block, so the fill stays inside the 20
         // by 10 black region.
         for (int y = 40; y <= 49; y++)
           for (int x = 10; x <= 29; x++) vnx_pixels32[1][y * 100 + x] = 0;
       }},
  };
  vnx_color = 0x00FF00FF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillPattern(1);
    if (c.prepare) c.prepare();
    {
      std::vector<Step> steps;
      // Image pixels are doubled into client coordinates for the 200 zoom.
      for (const auto& p : c.clicks) steps.push_back(Click(1, 2 * p.first, 2 * p.second));  // zoom 200
      ScriptRun run(steps);
      RunDrawingCommand(1, c.command);
      EXPECT_TRUE(run.Finished());
    }
    int wrong = 0, drawn = 0;
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 100; x++) {
        const bool inside = c.shape(x, y);
        uint32_t expected = PatternAt(x, y);
        // Inversion flips the three colour bytes, leaving the top byte as the pattern has it.
        if (inside) expected = c.effect == kColour ? vnx_color : expected ^ 0xFFFFFFu;
        drawn += inside;
        // Every wrong pixel is counted, but only the first five are reported.
        if (Pixel(1, x, y) != expected && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << Pixel(1, x, y) << ", expected "
                        << expected;
      }
    EXPECT_EQ(0, wrong);
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(1u, vnx_current_image);
    ExpectIdleState();
  }
}

TEST_F(Picking, DrawTextAsksForALineAndWritesItAtThePoint) {
  vnx_color = 0x0000FF00;
  ClearTypedRing();
  // The typed ring supplies "Hi" followed by Enter as the answer to the line the command asks for.
  for (const wchar_t* c = L"Hi\r"; *c; c++) AppendTypedUnit(*c);
  {
    ScriptRun run({Click(1, 40, 80)});
    RunDrawingCommand(1, 1042);  // Draw Text
  }
  // Client (40, 80) gives image (20, 40) as the start; after the two characters the position has
  // advanced 16 pixels to 36.
  EXPECT_EQ(20, vnx_tx0);
  EXPECT_EQ(40, vnx_ty) << "the point is the baseline";
  EXPECT_EQ(36, vnx_tx) << "two characters written";
  EXPECT_EQ(vnx_color, vnx_tc);
  int green = 0, outside = 0;
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 100; x++) {
      bool drawn = Pixel(1, x, y) == 0x0000FF00u;
      // Coloured pixels are accepted only in the 14 rows above the baseline and between the start
      // and end positions.
      if (drawn && x >= 20 && x < 36 && y >= 26 && y < 40) green++;
      else if (Pixel(1, x, y) != PatternAt(x, y)) outside++;
    }
  EXPECT_GT(green, 10);
  EXPECT_EQ(0, outside);
  EXPECT_EQ(1u, vnx_current_image);
}

TEST_F(Picking, ColourPickOnAnEightBitImage) {
  ASSERT_EQ(0, VNX_CreateImage8(4, "eight", 300, 0, 200, 100, 100));
  ASSERT_EQ(100, vnx_images[4].zoom);
  RGBQUAD table[256];
  // Entry i holds blue i, green 255 - i and red i / 2.
  for (int i = 0; i < 256; i++) table[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  ASSERT_EQ(0, VNX_SetColorTable(table, 256));
  // Zoom 100 makes client (5, 12) the same image pixel; rows use the 8-bit image's own stride.
  vnx_pixels8[4][12 * ImageStride8(200) + 5] = 7;
  vnx_tc = 0x123456;
  {
    ScriptRun run({Click(4, 5, 12)});
    RunDrawingCommand(4, 1052);
  }
  // The drawing colour takes the index 7 while vnx_tttc takes entry 7's colour, red 3, green 248
  // and blue 7.
  EXPECT_EQ(7u, vnx_color);
  EXPECT_EQ(uint32_t(3 << 16 | 248 << 8 | 7), vnx_tttc);
  EXPECT_EQ(0x123456u, vnx_tc) << "the text colour is not changed";

  {
    ScriptRun on32({Click(1, 8, 8)});
    RunDrawingCommand(1, 1052);
  }
  // On the 32-bit image, client (8, 8) is pixel (4, 4), so both values take its pattern colour
  // 0x080C08.
  EXPECT_EQ(PatternAt(4, 4), vnx_color);
  EXPECT_EQ(PatternAt(4, 4), vnx_tttc);
}

}  // namespace
