// The button box as a user meets it: a real window of real buttons, clicked,
// keyed, resized and renamed through the messages the system would send.
#include "boxes/boxes.h"
#include "boxes_test_support.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <thread>

using namespace boxes_test;

namespace {

// Each test starts with no box open, the button size back at 98 x 26 and an empty record of main
// window messages; the button size is kept between boxes, so without the reset one test's resize
// would move the next test's buttons.
class ButtonBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VnxTestInit(); }
  void SetUp() override {
    VNX_CloseButtonBox();
    vnx_button_width = 98;
    vnx_button_height = 26;
    ClearTestMainWindowMessages();
  }
  void TearDown() override {
    VNX_CloseButtonBox();
    // Pumps briefly so the messages left by the close are handled before the next test starts.
    PumpFor(10);
  }
  // A user's click: press and release over the button's middle.
  static void Click(int index) {
    HWND b = vnx_button_windows[index];
    RECT r;
    GetClientRect(b, &r);
    // The point is in the button's client coordinates, as mouse messages carry it. The messages
    // are posted, not sent, so the button only acts on them inside PumpFor.
    LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(b, WM_LBUTTONUP, 0, at);
    PumpFor(30);
  }
  static void Key(HWND to, WPARAM key) {
    PostMessageW(to, WM_KEYDOWN, key, 1);
    // The key-up lParam has repeat count 1, bit 30 set (the key was down) and bit 31 set (it is
    // being released).
    PostMessageW(to, WM_KEYUP, key, 0xC0000001);
    PumpFor(20);
  }
  // Posted key messages carry no modifier state, so Ctrl is set in this thread's keyboard state,
  // where the box's handler can read it. Callers must clear it again, or later tests would see
  // Ctrl held.
  static void SetCtrl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
};

TEST_F(ButtonBox, TwoByTwoGridAtTheWorkAreaOffset) {
  // Counts of 5 beforehand show that opening the box sets each of its counts to 0.
  for (int i = 0; i < 8; i++) vnx_button_pressed[i] = 5;
  VNX_OpenButtonBox(650, 752, 2, 2);
  HWND box = vnx_button_box;
  ASSERT_TRUE(box && IsWindow(box));
  EXPECT_EQ(vnx_button_count, 4);
  EXPECT_EQ(vnx_button_columns, 2);
  EXPECT_EQ(vnx_button_rows, 2);

  wchar_t cls[32];
  GetClassNameW(box, cls, 32);
  EXPECT_STREQ(cls, L"vnx_bb");
  EXPECT_EQ(WindowTextOf(box), "ButtonBox");
  EXPECT_EQ(GetWindow(box, GW_OWNER), VNXMAINWINDOW);
  LONG style = GetWindowLongW(box, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_EQ(GetMenu(box), nullptr);

  RECT work = WorkArea(), wr;
  GetWindowRect(box, &wr);
  EXPECT_EQ(wr.left, work.left + 650);
  EXPECT_EQ(wr.top, work.top + 752);
  SIZE client = ClientSizeOf(box);
  // Two 98 x 26 buttons with 4-pixel margins around and between them: 4 + 98 + 4 + 98 + 4 = 208
  // wide, 4 + 26 + 4 + 26 + 4 = 64 high.
  EXPECT_EQ(client.cx, 208);
  EXPECT_EQ(client.cy, 64);

  // The second column starts at 4 + 98 + 4 = 106 and the second row at 4 + 26 + 4 = 34.
  const POINT origin[] = {{4, 4}, {106, 4}, {4, 34}, {106, 34}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    HWND b = vnx_button_windows[i];
    ASSERT_TRUE(b && GetParent(b) == box);
    EXPECT_EQ(WindowTextOf(b), std::to_string(i));
    EXPECT_EQ(GetDlgCtrlID(b), 3000 + i);
    EXPECT_TRUE(GetWindowLongW(b, GWL_STYLE) & BS_MULTILINE);
    EXPECT_FALSE(GetWindowLongW(b, GWL_STYLE) & WS_TABSTOP);
    RECT r = ChildRect(b);
    EXPECT_EQ(r.left, origin[i].x);
    EXPECT_EQ(r.top, origin[i].y);
    EXPECT_EQ(r.right - r.left, 98);
    EXPECT_EQ(r.bottom - r.top, 26);
    EXPECT_EQ(vnx_button_pressed[i], 0);
  }
}

// The cases bracket 256 buttons: 16 x 16 opens, while 16 x 17 and 17 x 16 do not. Zero or negative
// sizes, and 65536 x 65536, whose product does not fit in an int, are refused as well.
TEST_F(ButtonBox, GridsBeyondOneToTwoHundredFiftySixAreRefused) {
  struct Case {
    int columns, rows;
    bool opens;
  } cases[] = {{16, 17, false}, {17, 16, false}, {0, 3, false}, {3, 0, false}, {-2, -2, false},
               {65536, 65536, false}, {16, 16, true}, {1, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    VNX_OpenButtonBox(0, 0, c.columns, c.rows);
    EXPECT_EQ(vnx_button_box != nullptr, c.opens);
    if (c.opens) {
      int children = 0;
      // Counting the direct children shows one window per button and no other child windows.
      for (HWND w = GetWindow(vnx_button_box, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) children++;
      EXPECT_EQ(children, c.columns * c.rows);
      EXPECT_EQ(WindowTextOf(vnx_button_windows[c.columns * c.rows - 1]), std::to_string(c.columns * c.rows - 1));
    }
    VNX_CloseButtonBox();
  }
}

TEST_F(ButtonBox, SecondOpenIsIgnoredAndABoxDestroyedBehindOurBackCanBeReplaced) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  HWND first = vnx_button_box;
  // While a live box exists, a second open leaves it and its four buttons as they are.
  VNX_OpenButtonBox(10, 10, 3, 3);
  EXPECT_EQ(vnx_button_box, first);
  EXPECT_EQ(vnx_button_count, 4);

  // The library's handle now names a dead window; the next open has to make a new box rather than
  // treat the old one as still open.
  DestroyWindow(first);
  VNX_OpenButtonBox(0, 0, 3, 1);
  ASSERT_NE(vnx_button_box, nullptr);
  EXPECT_NE(vnx_button_box, first);
  EXPECT_TRUE(IsWindow(vnx_button_box));
  EXPECT_EQ(vnx_button_count, 3);
}

TEST_F(ButtonBox, ClicksAreCountedUntilTheApplicationClearsThem) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  Click(1);
  Click(1);
  EXPECT_EQ(vnx_button_pressed[1], 2);
  EXPECT_EQ(vnx_button_pressed[0], 0);
  // The click hands the keyboard back to the box.
  EXPECT_EQ(GetFocus(), vnx_button_box);
  // The application clears a count by writing 0; a later click on another button leaves that
  // cleared count alone.
  vnx_button_pressed[1] = 0;
  Click(2);
  EXPECT_EQ(vnx_button_pressed[1], 0);
  EXPECT_EQ(vnx_button_pressed[2], 1);
}

TEST_F(ButtonBox, SpaceOnAFocusedButtonPressesIt) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  SetFocus(vnx_button_windows[2]);
  // Both the down and the up are posted, because a push button acts on the release of Space.
  Key(vnx_button_windows[2], VK_SPACE);
  EXPECT_EQ(vnx_button_pressed[2], 1);
}

TEST_F(ButtonBox, DigitKeysOnBothKeyboardsPressButtonsZeroToNine) {
  // A 4 x 3 grid has buttons 0 to 11, so digit 9 is in range. Top-row and keypad digits count the
  // same button: button 3 twice, 0 once and 9 twice.
  VNX_OpenButtonBox(0, 0, 4, 3);
  SetFocus(vnx_button_box);
  struct Case {
    WPARAM key;
    int button;
  } cases[] = {{'3', 3}, {VK_NUMPAD3, 3}, {'0', 0}, {VK_NUMPAD9, 9}, {'9', 9}};
  int expected[12] = {};
  for (const auto& c : cases) {
    Key(vnx_button_box, c.key);
    expected[c.button]++;
  }
  for (int i = 0; i < 12; i++) EXPECT_EQ(vnx_button_pressed[i], expected[i]) << i;
}

TEST_F(ButtonBox, DigitsBeyondTheGridCountNothing) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  vnx_button_pressed[7] = 0;
  SetFocus(vnx_button_box);
  // The box has buttons 0 to 3 only, so the 7 and keypad 5 keys must count nothing.
  Key(vnx_button_box, '7');
  Key(vnx_button_box, VK_NUMPAD5);
  EXPECT_EQ(vnx_button_pressed[7], 0);
  EXPECT_EQ(vnx_button_pressed[5], 0);
}

TEST_F(ButtonBox, ExitStartAndStopKeysGoToTheMainWindow) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  SetFocus(vnx_button_box);
  for (WPARAM k : {WPARAM('X'), WPARAM(VK_ESCAPE), WPARAM('S'), WPARAM('C'), WPARAM('A'), WPARAM(VK_RETURN)})
    Key(vnx_button_box, k);
  // Escape on a focused button is turned into IDCANCEL by the dialog keys; it still means exit.
  SetFocus(vnx_button_windows[1]);
  Key(vnx_button_windows[1], VK_ESCAPE);

  std::vector<WPARAM> keys;
  for (const auto& m : TestMainWindowMessages())
    if (m.message == WM_KEYDOWN) keys.push_back(m.wparam);
  // X, Escape, S and C are passed on, while A and Return are not. The Escape sent to a focused
  // button arrives as VK_ESCAPE too.
  std::vector<WPARAM> expected = {'X', VK_ESCAPE, 'S', 'C', VK_ESCAPE};
  EXPECT_EQ(keys, expected);
  for (int i = 0; i < 4; i++) EXPECT_EQ(vnx_button_pressed[i], 0);
  EXPECT_NE(vnx_button_box, nullptr);
}

TEST_F(ButtonBox, CtrlQClosesTheBoxAndCtrlWithOtherKeysDoesNothing) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  HWND box = vnx_button_box;
  SetFocus(box);
  SetCtrl(true);
  Key(box, 'X');
  Key(box, '3');
  EXPECT_TRUE(IsWindow(box));
  EXPECT_EQ(vnx_button_pressed[3], 0);
  Key(box, 'Q');
  // Ctrl is released before the checks, so a failed expectation cannot leave it held for later
  // tests.
  SetCtrl(false);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(vnx_button_box, nullptr);
  // Ctrl+X and Ctrl+3 were neither passed on nor counted.
  EXPECT_TRUE(TestMainWindowMessages().empty());
}

TEST_F(ButtonBox, ResizingRegrowsTheButtons) {
  VNX_OpenButtonBox(30, 40, 2, 2);
  HWND box = vnx_button_box;
  RECT before;
  GetWindowRect(box, &before);
  // The client becomes 300 x 64 and the window keeps its place. The buttons are regrown to (300 -
  // 3 x 4) / 2 = 144 wide and (64 - 3 x 4) / 2 = 26 high, so the second column starts at 4 + 144 +
  // 4 = 152.
  VNX_ResizeButtonBox(300, 64);
  SIZE client = ClientSizeOf(box);
  EXPECT_EQ(client.cx, 300);
  EXPECT_EQ(client.cy, 64);
  RECT after;
  GetWindowRect(box, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(vnx_button_width, 144);
  EXPECT_EQ(vnx_button_height, 26);
  const POINT origin[] = {{4, 4}, {152, 4}, {4, 34}, {152, 34}};
  for (int i = 0; i < 4; i++) {
    RECT r = ChildRect(vnx_button_windows[i]);
    EXPECT_EQ(r.left, origin[i].x) << i;
    EXPECT_EQ(r.top, origin[i].y) << i;
    EXPECT_EQ(r.right - r.left, 144) << i;
    EXPECT_EQ(r.bottom - r.top, 26) << i;
  }

  // The user dragging the frame: the system resizes the window, WM_SIZE regrows.
  RECT outer;
  GetWindowRect(box, &outer);
  // Adding 112 x 60 to the outer size gives a 412 x 124 client: buttons (412 - 12) / 2 = 200 by
  // (124 - 12) / 2 = 56, with button 3 at 4 + 200 + 4 = 208, 4 + 56 + 4 = 64.
  SetWindowPos(box, nullptr, 0, 0, (outer.right - outer.left) + 112, (outer.bottom - outer.top) + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(vnx_button_width, 200);
  EXPECT_EQ(vnx_button_height, 56);
  RECT r = ChildRect(vnx_button_windows[3]);
  EXPECT_EQ(r.left, 208);
  EXPECT_EQ(r.top, 64);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 56);
}

TEST_F(ButtonBox, ANewBoxTakesTheCurrentButtonSize) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  VNX_ResizeButtonBox(300, 64);
  VNX_CloseButtonBox();
  VNX_OpenButtonBox(0, 0, 1, 1);
  SIZE client = ClientSizeOf(vnx_button_box);
  // The 144 x 26 size from the resize outlives the box: 4 + 144 + 4 = 152 by 4 + 26 + 4 = 34.
  EXPECT_EQ(client.cx, 152);
  EXPECT_EQ(client.cy, 34);
}

TEST_F(ButtonBox, TitlesSetCaptionsAndIgnoreNumbersOutOfRange) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  VNX_SetButtonBoxTitle(1, "Save");
  VNX_SetButtonBoxTitle(-1, "bad");
  VNX_SetButtonBoxTitle(4, "bad");
  // A null title is ignored like an out-of-range number, so button 2 keeps "2".
  VNX_SetButtonBoxTitle(2, nullptr);
  EXPECT_EQ(WindowTextOf(vnx_button_windows[0]), "0");
  EXPECT_EQ(WindowTextOf(vnx_button_windows[1]), "Save");
  EXPECT_EQ(WindowTextOf(vnx_button_windows[2]), "2");
  EXPECT_EQ(WindowTextOf(vnx_button_windows[3]), "3");
  VNX_CloseButtonBox();
  VNX_SetButtonBoxTitle(0, "no box");  // nothing to set, nothing to crash
}

// Rows of a button's face that hold dark text pixels, counted as separate bands.
int TextBands(HWND button) {
  RECT r;
  GetClientRect(button, &r);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.right;
  // A negative height makes the bitmap top-down, so row y of the scan is row y of the button.
  bi.bmiHeader.biHeight = -r.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(button, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT | PRF_ERASEBKGND);
  // GDI may batch drawing; the flush makes sure the bits hold the finished picture before they are
  // read.
  GdiFlush();
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  int bands = 0;
  bool in_band = false;
  // A 4-pixel border is skipped to keep the button's frame out of the scan. A row is dark when any
  // of its pixels has a red, green and blue sum below 200, and each run of dark rows counts as one
  // band.
  for (int y = 4; y < r.bottom - 4; y++) {
    bool dark = false;
    for (int x = 4; x < r.right - 4; x++) {
      uint32_t c = px[y * r.right + x];
      if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 200) dark = true;
    }
    if (dark && !in_band) bands++;
    in_band = dark;
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return bands;
}

TEST_F(ButtonBox, ACaptionWithALineFeedShowsTwoLines) {
  VNX_OpenButtonBox(0, 0, 2, 1);
  // One row at 208 x 80 gives buttons 98 wide and 80 - 8 = 72 high, tall enough for two lines of
  // text.
  VNX_ResizeButtonBox(208, 80);
  VNX_SetButtonBoxTitle(0, "AB\nCD");
  VNX_SetButtonBoxTitle(1, "AB CD");
  EXPECT_EQ(WindowTextOf(vnx_button_windows[0]), "AB\nCD");
  EXPECT_EQ(TextBands(vnx_button_windows[0]), 2);
  EXPECT_EQ(TextBands(vnx_button_windows[1]), 1);
}

TEST_F(ButtonBox, MenusOfTheBoxAndItsFrame) {
  HMENU rename = BuildButtonBoxRenameMenu();
  ASSERT_EQ(GetMenuItemCount(rename), 1);
  EXPECT_EQ(GetMenuItemID(rename, 0), UINT(IDM_BB_RENAME));
  wchar_t text[64];
  GetMenuStringW(rename, 0, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Rename");
  DestroyMenu(rename);
  HMENU frame = BuildButtonBoxFrameMenu();
  ASSERT_EQ(GetMenuItemCount(frame), 1);
  EXPECT_EQ(GetMenuItemID(frame, 0), UINT(IDM_BB_DESTROY));
  GetMenuStringW(frame, 0, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"&Destroy\tCtrl+Q");
  DestroyMenu(frame);
}

// The points fall in margins, not on buttons: (2, 62) lies below button 2, whose row ends at 60,
// and (104, 32) lies in the gap between all four. Each menu is cancelled, so nothing is renamed,
// but the picked target is still recorded.
TEST_F(ButtonBox, RightClickBetweenButtonsPicksTheButtonUnderThePoint) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  HWND box = vnx_button_box;
  struct Case {
    int x, y, target;
  } cases[] = {{104, 32, 3}, {2, 2, 0}, {105, 2, 1}, {2, 62, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Seen seen = WithPopupMenu(0, [&] {
      PostMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(c.x, c.y));
      PumpFor(30);
    });
    EXPECT_TRUE(seen.shown);
    ASSERT_EQ(seen.items.size(), 1u);
    EXPECT_EQ(seen.items[0].id, UINT(IDM_BB_RENAME));
    EXPECT_EQ(seen.items[0].text, "Rename");
    EXPECT_EQ(ButtonBoxRenameTarget(), c.target);
  }
}

TEST_F(ButtonBox, DestroyFromTheFrameMenuClosesTheBox) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  HWND box = vnx_button_box;
  Seen seen = WithPopupMenu(1, [&] {
    // A right click on the caption opens the frame menu instead of the rename menu. Item 1 there
    // is Destroy.
    PostMessageW(box, WM_NCRBUTTONDOWN, HTCAPTION, 0);
    PumpFor(30);
  });
  // The chosen command is handled after the menu's own loop ends, so pumping again lets the
  // destroy run before the checks.
  PumpFor(30);
  EXPECT_TRUE(seen.shown);
  ASSERT_EQ(seen.items.size(), 1u);
  EXPECT_EQ(seen.items[0].text, "&Destroy\tCtrl+Q");
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(vnx_button_box, nullptr);
}

TEST_F(ButtonBox, TheCloseBoxAndCloseCallEndIt) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  HWND box = vnx_button_box;
  // WM_CLOSE both destroys the box and clears the library's handle.
  SendMessageW(box, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(vnx_button_box, nullptr);
  VNX_CloseButtonBox();  // no box: nothing happens
  VNX_OpenButtonBox(0, 0, 2, 2);
  box = vnx_button_box;
  VNX_CloseButtonBox();
  EXPECT_FALSE(IsWindow(box));
}

TEST_F(ButtonBox, AFailedDestroyIsReportedAndTheBoxForgotten) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  HWND box = vnx_button_box;
  // With the window already gone, the library's own destroy fails. The failure is shown in a
  // message box, and the handle is cleared all the same.
  DestroyWindow(box);  // gone behind the library's back
  Seen seen = WithMessageBox([] { VNX_CloseButtonBox(); });
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, "VORNIX error!");
  EXPECT_EQ(seen.text, "DestroyWindow[BB] error");
  EXPECT_EQ(vnx_button_box, nullptr);
}

TEST_F(ButtonBox, RenameByDoubleClickOrMenuTakesTheTypedLine) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  // A double click in the margin right of button 1 asks for its name.
  AnswerNextLineInput(L"Gain");
  // (205, 10) is right of button 1, which spans 106 to 204. The sent double click returns only
  // after the line input it opens has been answered, by the timer firing inside that input's pump.
  SendMessageW(vnx_button_box, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(205, 10));
  StopAnswering();
  EXPECT_EQ(WindowTextOf(vnx_button_windows[1]), "Gain");
  EXPECT_EQ(vnx_input_busy.load(), 0);

  // Right click below button 2, choose "Rename", answer.
  HWND box = vnx_button_box;
  AnswerNextLineInput(L"Save frame");
  // (50, 62) lies below button 2. Item 1 of the menu is Rename, and the rename may finish only
  // after the menu returns, hence the wait below for the caption to change.
  Seen seen = WithPopupMenu(1, [&] {
    PostMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(50, 62));
    PumpFor(30);
  });
  PumpUntil([] { return WindowTextOf(vnx_button_windows[2]) != "2"; }, 3000);
  StopAnswering();
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(ButtonBoxRenameTarget(), 2);
  EXPECT_EQ(WindowTextOf(vnx_button_windows[2]), "Save frame");
  EXPECT_EQ(WindowTextOf(vnx_button_windows[1]), "Gain");
}

TEST_F(ButtonBox, RenameWithAnEmptyAnswerKeepsTheCaption) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  VNX_SetButtonBoxTitle(1, "Gamma");
  AnswerNextLineInput(L"");
  SendMessageW(vnx_button_box, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(205, 10));
  StopAnswering();
  EXPECT_EQ(WindowTextOf(vnx_button_windows[1]), "Gamma");
}

TEST_F(ButtonBox, ABoxClosedWhileItsRenameWaitsIsLeftAlone) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  HWND box = vnx_button_box;
  // The callback posts WM_CLOSE just before the answer is typed, so the box is closed while its
  // rename is still waiting for the line.
  AnswerNextLineInput(L"late", [] { PostMessageW(vnx_button_box, WM_CLOSE, 0, 0); });
  SendMessageW(box, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(2, 2));
  StopAnswering();
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(vnx_button_box, nullptr);
}

TEST_F(ButtonBox, NoRenameWhileAnotherLineInputWaits) {
  VNX_OpenButtonBox(0, 0, 2, 2);
  // With the busy count set and no answer armed, the double click must return without opening an
  // input of its own. The count is put back to 0 afterwards so later tests do not see a waiting
  // input.
  vnx_input_busy.store(1);  // a line input of the application's waits
  SendMessageW(vnx_button_box, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(2, 2));
  EXPECT_EQ(vnx_input_busy.load(), 1);  // returned at once, asked nothing
  vnx_input_busy.store(0);
  EXPECT_EQ(WindowTextOf(vnx_button_windows[0]), "0");
}

// The main window asks for a box through the mailbox; the worker (this
// thread) serves it, closing the box that is open.
TEST_F(ButtonBox, TheMailboxRequestReplacesTheBoxAtTheWorkAreaCorner) {
  VNX_OpenButtonBox(200, 200, 2, 2);
  HWND old = vnx_button_box;
  std::atomic<bool> answered{false};
  // The box belongs to this thread, and a window can only be destroyed by its own thread. So the
  // other thread only asks, and this thread's pump serves each request it sees posted until the
  // ask returns.
  std::thread main_thread([&] {
    RequestOpenButtonBox(3, 2);
    answered = true;
  });
  ASSERT_TRUE(PumpUntil([&] {
    if (vnx_request.code.load() != 0) VNX_ServeRequest();
    return answered.load();
  }));
  main_thread.join();
  EXPECT_FALSE(IsWindow(old));
  ASSERT_NE(vnx_button_box, nullptr);
  EXPECT_EQ(vnx_button_columns, 3);
  EXPECT_EQ(vnx_button_rows, 2);
  RECT work = WorkArea(), wr;
  GetWindowRect(vnx_button_box, &wr);
  EXPECT_EQ(wr.left, work.left);
  EXPECT_EQ(wr.top, work.top);
}

// The main window's "Button Box" dialogue, run on a thread of its own as the
// main thread runs it: it asks on console 0 and sends the request this thread
// (the worker) serves.
TEST_F(ButtonBox, TheMainWindowDialogueOpensTheGridTyped) {
  VNX_OpenButtonBox(100, 100, 1, 1);
  HWND old = vnx_button_box;
  // The carriage return splits the answer into two lines, one for each question the dialogue asks:
  // 3 columns, then 2 rows.
  AnswerNextLineInput(L"3\r2");
  std::atomic<bool> done{false};
  std::thread main_thread([&] {
    MainWindowProc(VNXMAINWINDOW, WM_COMMAND, IDM_BUTTON_BOX, 0);
    done = true;
  });
  bool finished = PumpUntil([&] {
    if (vnx_request.code.load() != 0) VNX_ServeRequest();
    return done.load();
  }, 15000);
  // The thread is ended before the ASSERT, which would otherwise return with the thread still
  // joinable; destroying a joinable std::thread calls std::terminate.
  EndDialogueThread(main_thread, [&] { return done.load(); });
  StopAnswering();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(IsWindow(old));
  ASSERT_NE(vnx_button_box, nullptr);
  EXPECT_EQ(vnx_button_columns, 3);
  EXPECT_EQ(vnx_button_rows, 2);
  EXPECT_EQ(vnx_button_count, 6);
  RECT work = WorkArea(), wr;
  GetWindowRect(vnx_button_box, &wr);
  EXPECT_EQ(wr.left, work.left);
  EXPECT_EQ(wr.top, work.top);
}

}  // namespace
