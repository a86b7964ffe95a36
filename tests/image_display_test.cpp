// Image display: window texts, stretch modes, zoom changes by command, wheel
// and keypad, the fixed frame, forwarded keys, and the painted pixels.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Destroying a window costs Wine about two seconds without a window manager,
// so images live on from test to test, each test using numbers of its own.
class ImageDisplay : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    VnxTestInit();
    ResetImageTables();
  }
  void TearDown() override {
    vnx_picking.store(0);
    PumpFor(10);
  }
};

// Holds the Control key down in this thread's keyboard state.
class ControlHeld {
 public:
  ControlHeld() { Set(0x80); }
  ~ControlHeld() { Set(0); }

 private:
  static void Set(BYTE state) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = state;
    SetKeyboardState(keys);
  }
};

void Key(HWND window, WPARAM key) { SendMessageW(window, WM_KEYDOWN, key, 1); }

void Wheel(HWND window, int delta, bool control) {
  RECT r;
  GetWindowRect(window, &r);
  SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(control ? MK_CONTROL : 0, WORD(short(delta))),
               MAKELPARAM(r.left + 10, r.top + 30));
}

SIZE FrameExtra(HWND window) {
  RECT outer;
  GetWindowRect(window, &outer);
  SIZE client = ClientSizeOf(window);
  return SIZE{outer.right - outer.left - client.cx, outer.bottom - outer.top - client.cy};
}

// Paints the window through WM_PAINT and reads back what the screen shows.
void Repaint(HWND window) {
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  PumpFor(20);
}

COLORREF ScreenPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

void Blacken(HWND window) {
  HDC dc = GetDC(window);
  SIZE s = ClientSizeOf(window);
  PatBlt(dc, 0, 0, s.cx, s.cy, BLACKNESS);
  ReleaseDC(window, dc);
}

TEST_F(ImageDisplay, WindowTextsAndTheTabToggle) {
  ASSERT_EQ(VNX_CreateImage(1, "test", 0, 0, 320, 240, 100), 0);
  HWND w = vnx_images[1].window;
  EXPECT_EQ(WindowTextOf(w), "test(100%)");
  EXPECT_EQ(GetImageStretchMode(1), HALFTONE);
  Key(w, VK_TAB);
  EXPECT_EQ(WindowTextOf(w), "test(100%)*");
  EXPECT_EQ(GetImageStretchMode(1), COLORONCOLOR);
  EXPECT_EQ(GetStretchBltMode(vnx_images[1].memory_dc), COLORONCOLOR);
  Key(w, VK_TAB);
  EXPECT_EQ(WindowTextOf(w), "test(100%)");
  EXPECT_EQ(GetImageStretchMode(1), HALFTONE);
  EXPECT_EQ(GetStretchBltMode(vnx_images[1].memory_dc), HALFTONE);

  ASSERT_EQ(VNX_CreateImage8(2, "g", 0, 0, 200, 100, 200), 0);
  EXPECT_EQ(WindowTextOf(vnx_images[2].window), "g(200%)[8bit]");
  ASSERT_EQ(VNX_CreateImage8(3, "grey", 0, 0, 400, 300, 50), 0);
  EXPECT_EQ(WindowTextOf(vnx_images[3].window), "grey(50%)[8bit]");
  ASSERT_EQ(SetImageStretchMode(3, COLORONCOLOR), 0);
  EXPECT_EQ(WindowTextOf(vnx_images[3].window), "grey(50%)[8bit]*");
}

TEST_F(ImageDisplay, StretchModeCalls) {
  ASSERT_EQ(VNX_CreateImage(4, "m", 0, 0, 160, 120, 100), 0);
  // Other modes change nothing but still succeed.
  EXPECT_EQ(SetImageStretchMode(4, BLACKONWHITE), 0);
  EXPECT_EQ(GetImageStretchMode(4), HALFTONE);
  EXPECT_EQ(SetImageStretchMode(4, 99), 0);
  EXPECT_EQ(GetImageStretchMode(4), HALFTONE);
  EXPECT_EQ(SetImageStretchMode(4, COLORONCOLOR), 0);
  EXPECT_EQ(GetImageStretchMode(4), COLORONCOLOR);
  POINT origin{5, 5};
  GetBrushOrgEx(vnx_images[4].window_dc, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_EQ(GetImageStretchMode(200), 0);
  EXPECT_EQ(GetImageStretchMode(256), 0);
  EXPECT_EQ(SetImageStretchMode(200, HALFTONE), 1);
  EXPECT_EQ(SetImageStretchMode(256, HALFTONE), 1);
  EXPECT_EQ(VNX_ShowImage(200), 1);
  EXPECT_EQ(VNX_ShowImage(1000), 1);
  EXPECT_EQ(SetImageZoom(200, 100), 1);
}

TEST_F(ImageDisplay, LongTitlesAreCutOnACharacterAndKeepTheZoom) {
  std::string long_title(300, 'a');
  ASSERT_EQ(VNX_CreateImage(5, long_title.c_str(), 0, 0, 160, 120, 100), 0);
  EXPECT_EQ(strlen(vnx_images[5].title), 300u);
  EXPECT_EQ(WindowTextOf(vnx_images[5].window), std::string(249, 'a') + "(100%)");
  ASSERT_EQ(SetImageStretchMode(5, COLORONCOLOR), 0);
  EXPECT_EQ(WindowTextOf(vnx_images[5].window), std::string(248, 'a') + "(100%)*");

  struct Case {
    std::string title;
    int zoom, bits, star;
    std::string expected;
  };
  std::string e_acute = "\xC3\xA9";  // two bytes in UTF-8
  std::string many_e;
  for (int i = 0; i < 200; i++) many_e += e_acute;
  std::string cut_e;  // 120 characters, 240 bytes
  for (int i = 0; i < 120; i++) cut_e += e_acute;
  const Case cases[] = {
      {"beam cross-section", 100, 32, 0, "beam cross-section(100%)"},
      {"beam cross-section", 100, 32, 1, "beam cross-section(100%)*"},
      {"grey", 50, 8, 0, "grey(50%)[8bit]"},
      {"", 7, 8, 1, "(7%)[8bit]*"},
      {std::string(254, 'b'), 100, 32, 0, std::string(249, 'b') + "(100%)"},
      {std::string(249, 'b'), 100, 32, 0, std::string(249, 'b') + "(100%)"},
      // 255 - 14 leaves 241 bytes: 120 whole characters; 255 - 13 leaves 242: 121.
      {many_e, 10800, 8, 0, cut_e + "(10800%)[8bit]"},
      {many_e, 100, 8, 1, cut_e + e_acute + "(100%)[8bit]*"},
  };
  for (const Case& c : cases) {
    char out[256];
    memset(out, 'z', sizeof out);
    FormatImageWindowText(c.title.c_str(), c.zoom, c.bits, c.star, out);
    EXPECT_EQ(std::string(out), c.expected) << c.title.substr(0, 20);
    EXPECT_LE(strlen(out), 255u);
  }
  char out[256];
  FormatImageWindowText(nullptr, 100, 32, 0, out);
  EXPECT_STREQ(out, "(100%)");
}

TEST_F(ImageDisplay, WheelWithControlStepsTheZoom) {
  ASSERT_EQ(VNX_CreateImage(6, "w", 0, 0, 320, 240, 100), 0);
  HWND w = vnx_images[6].window;
  RECT start;
  GetWindowRect(w, &start);
  SIZE extra = FrameExtra(w);
  for (int expected : {111, 123, 137}) {
    Wheel(w, -120, true);
    EXPECT_EQ(vnx_images[6].zoom, expected);
    SIZE client = ClientSizeOf(w);
    EXPECT_EQ(client.cx, 320 * expected / 100);
    EXPECT_EQ(client.cy, 240 * expected / 100);
    EXPECT_EQ(vnx_images[6].view_width, client.cx);
    EXPECT_EQ(vnx_images[6].view_height, client.cy);
  }
  EXPECT_EQ(WindowTextOf(w), "w(137%)");
  // The frame keeps its size and the corner stays put.
  SIZE now = FrameExtra(w);
  EXPECT_EQ(now.cx, extra.cx);
  EXPECT_EQ(now.cy, extra.cy);
  RECT moved;
  GetWindowRect(w, &moved);
  EXPECT_EQ(moved.left, start.left);
  EXPECT_EQ(moved.top, start.top);

  SendMessageW(w, WM_COMMAND, IDM_IW_ZOOM100, 0);
  EXPECT_EQ(vnx_images[6].zoom, 100);
  for (int expected : {90, 81}) {
    Wheel(w, 120, true);
    EXPECT_EQ(vnx_images[6].zoom, expected);
  }
  // Without Control, or without a turn, nothing happens.
  Wheel(w, 120, false);
  Wheel(w, -240, false);
  Wheel(w, 0, true);
  EXPECT_EQ(vnx_images[6].zoom, 81);
  EXPECT_EQ(ClientSizeOf(w).cx, 320 * 81 / 100);
}

TEST_F(ImageDisplay, KeypadZoomWithControl) {
  ASSERT_EQ(VNX_CreateImage(7, "k", 0, 0, 320, 240, 100), 0);
  HWND w = vnx_images[7].window;
  {
    ControlHeld control;
    Key(w, VK_ADD);
    EXPECT_EQ(vnx_images[7].zoom, 111);
    Key(w, VK_ADD);
    EXPECT_EQ(vnx_images[7].zoom, 123);
    Key(w, VK_SUBTRACT);
    EXPECT_EQ(vnx_images[7].zoom, 111);
    Key(w, '0');  // the main keyboard's 0 is not the keypad's
    EXPECT_EQ(vnx_images[7].zoom, 111);
    Key(w, VK_NUMPAD0);
    EXPECT_EQ(vnx_images[7].zoom, 100);
    EXPECT_EQ(WindowTextOf(w), "k(100%)");
  }
  Key(w, VK_ADD);
  Key(w, VK_NUMPAD0);
  Key(w, VK_SUBTRACT);
  EXPECT_EQ(vnx_images[7].zoom, 100);
}

// The zoom fitting's limits come from the display. On the test display (Xvfb
// 1920 x 1080 under Wine: smallest window 116 x 27, frame 4, caption 19 or 23)
// the largest zoom of 640 x 480 keeps its height within 1080 less the caption,
// and the smallest keeps its width at 116 - 2 x 4 = 108 at least. Elsewhere
// those figures are not known and their checks are left out.
struct DisplayFigures {
  int caption;
  int biggest_zoom, biggest_width, biggest_height;  // 640 x 480 asked for at 5000 %
};
const DisplayFigures* TestDisplay() {
  static const DisplayFigures known[] = {{19, 221, 1414, 1060}, {23, 220, 1408, 1056}};
  if (GetSystemMetrics(SM_CXSCREEN) != 1920 || GetSystemMetrics(SM_CYSCREEN) != 1080 ||
      GetSystemMetrics(SM_CXMIN) != 116 || GetSystemMetrics(SM_CYMIN) != 27 || GetSystemMetrics(SM_CXFRAME) != 4)
    return nullptr;
  for (const DisplayFigures& d : known)
    if (GetSystemMetrics(SM_CYCAPTION) == d.caption) return &d;
  return nullptr;
}

TEST_F(ImageDisplay, ZoomCommandsAndLimits) {
  ASSERT_EQ(VNX_CreateImage(8, "z", 0, 0, 640, 480, 100), 0);
  HWND w = vnx_images[8].window;
  struct Step {
    int id, zoom, width, height;
  } steps[] = {{IDM_IW_ZOOM50, 50, 320, 240}, {IDM_IW_ZOOM200, 200, 1280, 960}, {IDM_IW_ZOOM100, 100, 640, 480}};
  for (const Step& s : steps) {
    SendMessageW(w, WM_COMMAND, s.id, 0);
    EXPECT_EQ(vnx_images[8].zoom, s.zoom);
    EXPECT_EQ(ClientSizeOf(w).cx, s.width);
    EXPECT_EQ(ClientSizeOf(w).cy, s.height);
  }
  EXPECT_EQ(SetImageZoom(8, 5000), 0);
  EXPECT_LT(vnx_images[8].zoom, 5000);
  EXPECT_EQ(ClientSizeOf(w).cx, vnx_images[8].view_width);
  EXPECT_EQ(ClientSizeOf(w).cy, vnx_images[8].view_height);
  EXPECT_EQ(WindowTextOf(w), "z(" + std::to_string(vnx_images[8].zoom) + "%)");
  const DisplayFigures* display = TestDisplay();
  if (display) {
    EXPECT_EQ(vnx_images[8].zoom, display->biggest_zoom);
    EXPECT_EQ(ClientSizeOf(w).cx, display->biggest_width);
    EXPECT_EQ(ClientSizeOf(w).cy, display->biggest_height);
  }

  // A zoom of 0 becomes the smallest that meets the minimum window size:
  // 17 % (108 x 81) on the test display.
  EXPECT_EQ(SetImageZoom(8, 0), 0);
  if (display) {
    EXPECT_EQ(vnx_images[8].zoom, 17);
    EXPECT_EQ(ClientSizeOf(w).cx, 108);
    EXPECT_EQ(ClientSizeOf(w).cy, 81);
  }

  // When no zoom fits, nothing changes.
  EXPECT_EQ(SetImageZoom(8, 100), 0);
  vnx_images[8].size_limit_mode = 7;
  EXPECT_EQ(SetImageZoom(8, 200), 2);
  EXPECT_EQ(vnx_images[8].in_use, 1u);
  EXPECT_EQ(vnx_images[8].zoom, 100);
  EXPECT_EQ(ClientSizeOf(w).cx, 640);
  vnx_images[8].size_limit_mode = 1;
}

TEST_F(ImageDisplay, DraggingTheFrameKeepsTheSize) {
  ASSERT_EQ(VNX_CreateImage(9, "d", 0, 0, 320, 240, 100), 0);
  HWND w = vnx_images[9].window;
  RECT now;
  GetWindowRect(w, &now);
  const WPARAM edges[] = {WMSZ_RIGHT, WMSZ_BOTTOMRIGHT, WMSZ_TOPLEFT};
  for (WPARAM edge : edges) {
    RECT proposed{now.left - 30, now.top - 20, now.right + 50, now.bottom + 70};
    SendMessageW(w, WM_SIZING, edge, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_TRUE(EqualRect(&proposed, &now));
  }
  EXPECT_EQ(ClientSizeOf(w).cx, 320);
  EXPECT_EQ(ClientSizeOf(w).cy, 240);
}

// Moving a window renews the snap list, so a window dragged with Ctrl next to
// the moved one's new place snaps to it.
TEST_F(ImageDisplay, MovedWindowAttractsDraggedOnes) {
  ASSERT_EQ(VNX_CreateImage(22, "moved", 0, 0, 160, 120, 100), 0);
  ASSERT_EQ(VNX_CreateImage(23, "dragged", 0, 0, 160, 120, 100), 0);
  HWND moved = vnx_images[22].window;
  HWND dragged = vnx_images[23].window;
  SetWindowPos(moved, nullptr, 701, 403, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT target;
  GetWindowRect(moved, &target);
  RECT start;
  GetWindowRect(dragged, &start);
  int width = start.right - start.left, height = start.bottom - start.top;
  RECT proposed{target.right + 5, target.top + 30, target.right + 5 + width, target.top + 30 + height};
  {
    ControlHeld control;
    SendMessageW(dragged, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&proposed));
  }
  EXPECT_EQ(proposed.left, target.right);
  EXPECT_EQ(proposed.right - proposed.left, width);
}

TEST_F(ImageDisplay, KeysForTheProgramGoToTheMainWindow) {
  ASSERT_EQ(VNX_CreateImage(10, "f", 0, 0, 160, 120, 100), 0);
  HWND w = vnx_images[10].window;
  ClearTestMainWindowMessages();
  for (WPARAM key : {WPARAM('X'), WPARAM(VK_ESCAPE), WPARAM('S'), WPARAM('C'), WPARAM('Q'), WPARAM(VK_F1)}) Key(w, key);
  PumpFor(30);
  std::vector<RecordedMessage> got = TestMainWindowMessages();
  ASSERT_EQ(got.size(), 4u);
  const WPARAM forwarded[] = {'X', VK_ESCAPE, 'S', 'C'};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(got[i].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(got[i].wparam, forwarded[i]);
  }

  // With Control, X and C are the window's own cut and copy.
  ClearTestMainWindowMessages();
  {
    ControlHeld control;
    Key(w, 'X');
    Key(w, 'C');
    Key(w, 'S');
  }
  PumpFor(30);
  got = TestMainWindowMessages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wparam, WPARAM('S'));

  // While a point is being picked, keys do nothing at all.
  ClearTestMainWindowMessages();
  vnx_picking.store(1);
  Key(w, 'X');
  Key(w, VK_TAB);
  {
    ControlHeld control;
    Key(w, VK_ADD);
  }
  PumpFor(30);
  vnx_picking.store(0);
  EXPECT_TRUE(TestMainWindowMessages().empty());
  EXPECT_EQ(GetImageStretchMode(10), HALFTONE);
  EXPECT_EQ(vnx_images[10].zoom, 100);
}

// Four coloured quadrants and one lone pixel, painted at 100 % and 200 %.
TEST_F(ImageDisplay, PaintedWindowShowsThePixels) {
  ASSERT_EQ(VNX_CreateImage(11, "p", 0, 0, 160, 120, 100), 0);
  HWND w = vnx_images[11].window;
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x804020};
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < 160; x++) vnx_pixels32[11][y * 160 + x] = colours[(y >= 60) * 2 + (x >= 80)];
  vnx_pixels32[11][10 * 160 + 10] = 0xFFFF00;
  Repaint(w);
  EXPECT_EQ(ScreenPixel(w, 40, 30), RGB(0xFF, 0, 0));
  EXPECT_EQ(ScreenPixel(w, 120, 30), RGB(0, 0xFF, 0));
  EXPECT_EQ(ScreenPixel(w, 40, 90), RGB(0, 0, 0xFF));
  EXPECT_EQ(ScreenPixel(w, 120, 90), RGB(0x80, 0x40, 0x20));
  EXPECT_EQ(ScreenPixel(w, 10, 10), RGB(0xFF, 0xFF, 0));
  EXPECT_EQ(ScreenPixel(w, 11, 10), RGB(0xFF, 0, 0));
  EXPECT_EQ(ScreenPixel(w, 159, 119), RGB(0x80, 0x40, 0x20));

  ASSERT_EQ(SetImageZoom(11, 200), 0);
  Repaint(w);
  EXPECT_EQ(ScreenPixel(w, 80, 60), RGB(0xFF, 0, 0));
  EXPECT_EQ(ScreenPixel(w, 240, 60), RGB(0, 0xFF, 0));
  EXPECT_EQ(ScreenPixel(w, 80, 180), RGB(0, 0, 0xFF));
  EXPECT_EQ(ScreenPixel(w, 240, 180), RGB(0x80, 0x40, 0x20));
  EXPECT_EQ(ScreenPixel(w, 319, 239), RGB(0x80, 0x40, 0x20));
  // Without smoothing each image pixel is a 2 x 2 block.
  ASSERT_EQ(SetImageStretchMode(11, COLORONCOLOR), 0);
  Repaint(w);
  for (int dy = 0; dy < 2; dy++)
    for (int dx = 0; dx < 2; dx++) EXPECT_EQ(ScreenPixel(w, 20 + dx, 20 + dy), RGB(0xFF, 0xFF, 0));
  EXPECT_EQ(ScreenPixel(w, 22, 20), RGB(0xFF, 0, 0));

  // VNX_ShowImage paints at once, without a WM_PAINT.
  Blacken(w);
  EXPECT_EQ(ScreenPixel(w, 240, 60), RGB(0, 0, 0));
  EXPECT_EQ(VNX_ShowImage(11), 0);
  EXPECT_EQ(ScreenPixel(w, 240, 60), RGB(0, 0xFF, 0));
}

TEST_F(ImageDisplay, EightBitImagesPaintThroughTheirColourTable) {
  ASSERT_EQ(VNX_CreateImage8(12, "e", 0, 0, 120, 120, 100), 0);
  HWND w = vnx_images[12].window;
  int stride = ImageStride8(120);
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < 120; x++) vnx_pixels8[12][y * stride + x] = x < 60 ? 1 : 200;
  Repaint(w);
  EXPECT_EQ(ScreenPixel(w, 30, 60), RGB(1, 1, 1));
  EXPECT_EQ(ScreenPixel(w, 90, 60), RGB(200, 200, 200));
  RGBQUAD colours[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
  ASSERT_EQ(vnx_current_image, 12u);
  ASSERT_EQ(VNX_SetColorTable(colours, 2), 0);
  PumpFor(30);  // the colour change repaints by itself
  EXPECT_EQ(ScreenPixel(w, 30, 60), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(w, 90, 60), RGB(200, 200, 200));
}

TEST_F(ImageDisplay, RedrawRequestFromTheMainThread) {
  ASSERT_EQ(VNX_CreateImage(13, "r", 0, 0, 160, 120, 100), 0);
  HWND w = vnx_images[13].window;
  for (int i = 0; i < 160 * 120; i++) vnx_pixels32[13][i] = 0x336699;
  Repaint(w);
  Blacken(w);
  std::atomic<bool> finished{false};
  std::thread main_thread([&] {
    RequestRedrawImage(13);
    finished = true;
  });
  bool done = PumpUntil(
      [&] {
        if (vnx_request.code.load() != 0) VNX_ServeRequest();
        return finished.load();
      },
      10000);
  main_thread.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(ScreenPixel(w, 80, 60), RGB(0x33, 0x66, 0x99));
}

// Types into text window 0 the way a user would, once a line input waits
// there (characters typed while nothing waits are dropped). Every line is
// typed at once; each line input takes one.
class Typist {
 public:
  explicit Typist(const char* text)
      : thread_([text] {
          DWORD start = GetTickCount();
          while (vnx_input_busy.load() == 0) {
            if (GetTickCount() - start > 10000) return;
            Sleep(1);
          }
          for (const char* c = text; *c; c++) PostMessageW(vnx_text_windows[0].window, WM_CHAR, WPARAM(*c), 1);
        }) {}
  ~Typist() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST_F(ImageDisplay, ZoomAndResizePromptsOnTheConsole) {
  ASSERT_EQ(VNX_CreateImage(20, "ask", 0, 0, 320, 240, 100), 0);
  HWND w = vnx_images[20].window;
  VNX_OpenTextWindow(0, -1, -1, -1, -1);
  {
    Typist typist("150\r");
    EXPECT_EQ(AskImageZoom(20), 0);
  }
  EXPECT_EQ(vnx_images[20].zoom, 150);
  EXPECT_EQ(WindowTextOf(w), "ask(150%)");
  EXPECT_EQ(vnx_current_text_window, 0);

  // Not a number: 0, raised to the smallest zoom a window allows.
  {
    Typist typist("abc\r");
    SendMessageW(w, WM_COMMAND, IDM_IW_ZOOM_ASK, 0);
  }
  if (TestDisplay()) {
    EXPECT_EQ(vnx_images[20].zoom, 34);  // 320 x 34 % = 108 wide
  }

  {
    Typist typist("100\r");
    EXPECT_EQ(AskImageZoom(20), 0);
  }
  {
    Typist typist("300\r200\r");
    SendMessageW(w, WM_COMMAND, IDM_IW_RESIZE, 0);
  }
  ASSERT_EQ(vnx_images[20].in_use, 1u);
  EXPECT_EQ(vnx_images[20].width, 300);
  EXPECT_EQ(vnx_images[20].height, 200);
  EXPECT_EQ(WindowTextOf(vnx_images[20].window), "ask(100%)");
  EXPECT_EQ(ClientSizeOf(vnx_images[20].window).cx, 300);
}

TEST_F(ImageDisplay, CancelledPromptsChangeNothing) {
  ASSERT_EQ(VNX_CreateImage(21, "cancel", 0, 0, 320, 240, 100), 0);
  VNX_OpenTextWindow(0, -1, -1, -1, -1);
  // The program is exiting: the input asked for then returns at once, and
  // its empty line is not used.
  vnx_quit.store(1);
  EXPECT_EQ(AskImageZoom(21), 1);
  vnx_quit.store(0);
  EXPECT_EQ(vnx_images[21].zoom, 100);

  // The console closed while the size was asked for.
  PostMessageW(vnx_text_windows[0].window, WM_CLOSE, 0, 0);
  EXPECT_EQ(AskImageResize(21), 1);
  EXPECT_EQ(vnx_images[21].in_use, 1u);
  EXPECT_EQ(vnx_images[21].width, 320);
  EXPECT_EQ(vnx_images[21].height, 240);

  EXPECT_EQ(AskImageZoom(250), 1);
  EXPECT_EQ(AskImageResize(250), 1);
  EXPECT_EQ(AskImageZoom(256), 1);
  EXPECT_EQ(AskImageResize(256), 1);
}

}  // namespace
