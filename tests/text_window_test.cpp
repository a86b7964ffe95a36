// Text windows: the table, opening and closing, the colour stack, keys, and
// formatted output measured on the off-screen bitmap's pixels.
#include "support/test_runtime.h"

#include "text/text_private.h"
#include "text/line_input_seam.h"
#include "text/text_window.h"
#include "text_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class TextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    ClearTestMainWindowMessages();
  }
  // Windows stay open between cases (closing one costs seconds under Wine
  // without a window manager); cases that need a number free use their own.
  void TearDown() override { PumpFor(5); }
  const TextWindowRecord& R(int n) { return vnx_text_windows[n]; }
};

// ---- the table ------------------------------------------------------------------------

// First, while nothing else is open: "lowest open" means over the whole table.
TEST_F(TextWindowTest, ClosingTheCurrentMakesTheLowestOpenCurrent) {
  ASSERT_EQ(VNX_OpenTextWindow(5, -1, -1, 200, 100), 0);
  ASSERT_EQ(VNX_OpenTextWindow(2, -1, -1, 200, 100), 0);
  ASSERT_EQ(VNX_OpenTextWindow(7, -1, -1, 200, 100), 0);
  EXPECT_EQ(vnx_current_text_window, 7);
  HWND w7 = R(7).window;
  EXPECT_EQ(VNX_CloseTextWindow(7), 0);
  EXPECT_FALSE(IsWindow(w7));
  EXPECT_EQ(FindTextWindow(w7), -1);
  EXPECT_EQ(vnx_current_text_window, 2);
  EXPECT_EQ(VNX_SelectTextWindow(5), 0);
  // Closed by its close box: not current, so the current stays.
  HWND w2 = R(2).window;
  PostMessageW(w2, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(w2); }));
  EXPECT_EQ(R(2).in_use, 0);
  EXPECT_EQ(vnx_current_text_window, 5);
  // Destroyed from outside, as when its owner goes: the record is freed too,
  // and with none left open the current number stays.
  HWND w5 = R(5).window;
  DestroyWindow(w5);
  EXPECT_EQ(R(5).in_use, 0);
  EXPECT_EQ(R(5).memory_dc, nullptr);
  EXPECT_EQ(vnx_current_text_window, 5);
  EXPECT_EQ(VNX_CloseTextWindow(5), 1);
}

TEST_F(TextWindowTest, EnsureTextWindowOpensZeroCentredOrBringsTheCurrentForward) {
  ASSERT_FALSE(R(0).in_use);
  vnx_current_text_window = 9;
  EnsureTextWindow();
  ASSERT_TRUE(R(0).in_use);
  EXPECT_EQ(vnx_current_text_window, 0);
  SIZE s = ClientSizeOf(R(0).window);
  EXPECT_EQ(s.cx, 400);
  EXPECT_EQ(s.cy, 300);
  RECT work, r;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(R(0).window, &r);
  EXPECT_EQ(r.left - work.left, GetSystemMetrics(SM_CXFULLSCREEN) / 2 - 200);
  EXPECT_EQ(r.top - work.top, GetSystemMetrics(SM_CYFULLSCREEN) / 2 - 150);
  ASSERT_EQ(VNX_OpenTextWindow(4, -1, -1, 200, 100), 0);
  EnsureTextWindow();  // 4 is current and open: nothing new
  EXPECT_EQ(vnx_current_text_window, 4);
  EXPECT_FALSE(R(1).in_use);
  // The number is free again once closed.
  EXPECT_EQ(VNX_CloseTextWindow(4), 0);
  EXPECT_EQ(vnx_current_text_window, 0);
  EXPECT_EQ(VNX_OpenTextWindow(4, -1, -1, 200, 100), 0);
}
TEST_F(TextWindowTest, OpensWithDefaultsBlackAndOnlyOnce) {
  ASSERT_EQ(VNX_OpenTextWindow(10, -1, -1, -1, -1), 0);
  HWND w = R(10).window;
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(WindowTextOf(w), "TextWindow 10");
  SIZE s = ClientSizeOf(w);
  EXPECT_EQ(s.cx, 400);
  EXPECT_EQ(s.cy, 300);
  EXPECT_EQ(R(10).width, 400);
  EXPECT_EQ(R(10).height, 300);
  EXPECT_EQ(GetWindow(w, GW_OWNER), VNXMAINWINDOW);
  EXPECT_EQ(GetMenu(w), nullptr);
  EXPECT_EQ(vnx_current_text_window, 10);
  EXPECT_EQ(FindTextWindow(w), 10);
  EXPECT_EQ(R(10).cursor_x, 0);
  EXPECT_EQ(R(10).cursor_y, 0);
  EXPECT_GT(R(10).char_width, 0);
  EXPECT_GT(R(10).line_height, 0);
  EXPECT_EQ(R(10).text_colour, 0xFFFFFF);
  EXPECT_EQ(R(10).background_colour, 0);
  wchar_t cls[32];
  GetClassNameW(w, cls, 32);
  EXPECT_STREQ(cls, L"vnx_twi");
  Pixels p = CaptureTextBitmap(10);
  EXPECT_TRUE(p.AllBlack(0, 0, p.width, p.height));

  // Painting copies the bitmap to the screen.
  VNX_PushTextColours(0xFFFFFF, 0xFFFFFF);
  VNX_Printf("X");
  PumpFor(20);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 300, 200), RGB(0, 0, 0));
  ReleaseDC(w, dc);

  ASSERT_EQ(VNX_OpenTextWindow(12, -1, -1, -1, -1), 0);
  EXPECT_EQ(vnx_current_text_window, 12);
  // A second open of 10 only brings it forward and makes it current.
  EXPECT_EQ(VNX_OpenTextWindow(10, 50, 50, 100, 100), 1);
  EXPECT_EQ(R(10).window, w);
  EXPECT_EQ(R(10).width, 400);
  EXPECT_EQ(vnx_current_text_window, 10);
}
TEST_F(TextWindowTest, PlacedFromTheWorkAreaCorner) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ASSERT_EQ(VNX_OpenTextWindow(13, 10, 20, 200, 120), 0);
  RECT r;
  GetWindowRect(R(13).window, &r);
  EXPECT_EQ(r.left, work.left + 10);
  EXPECT_EQ(r.top, work.top + 20);
  SIZE s = ClientSizeOf(R(13).window);
  EXPECT_EQ(s.cx, 200);
  EXPECT_EQ(s.cy, 120);
  EXPECT_EQ(WindowTextOf(R(13).window), "TextWindow 13");
}
TEST_F(TextWindowTest, BadNumbersAndClosedWindows) {
  EXPECT_EQ(VNX_OpenTextWindow(256, -1, -1, -1, -1), 1);
  EXPECT_EQ(VNX_OpenTextWindow(-1, -1, -1, -1, -1), 1);
  EXPECT_EQ(VNX_CloseTextWindow(256), 1);
  EXPECT_EQ(VNX_CloseTextWindow(-1), 1);
  EXPECT_EQ(VNX_CloseTextWindow(200), 1);
  EXPECT_EQ(VNX_SelectTextWindow(200), 1);
  EXPECT_EQ(VNX_SelectTextWindow(300), 1);
  EXPECT_EQ(ScrollIfNeeded(200), 0);
  EXPECT_EQ(FindTextWindow(nullptr), -1);
  EXPECT_EQ(FindTextWindow(VNXMAINWINDOW), -1);
  // Output, colours and input to a current number that is not open do nothing.
  vnx_current_text_window = 200;
  VNX_Printf("nothing %d\n", 1);
  VNX_PushTextColours(1, 2);
  VNX_PopTextColours();
  char line[256] = "untouched";
  VNX_Input(line);
  EXPECT_STREQ(line, "untouched");
  EXPECT_EQ(vnx_input_busy.load(), 0);
}
TEST_F(TextWindowTest, ResizingClearsAndHomesTheCursorButMinimisingKeepsText) {
  ASSERT_TRUE(FreshTextWindow(0, 300, 200));
  VNX_Printf("abc\ndef");
  ASSERT_TRUE(CaptureTextBitmap(0).AnyLit(0, 0, 300, 200));
  HWND w = R(0).window;
  RECT frame{0, 0, 360, 240};
  AdjustWindowRectEx(&frame, GetWindowLongW(w, GWL_STYLE), FALSE, 0);
  SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  PumpFor(10);
  EXPECT_EQ(R(0).width, 360);
  EXPECT_EQ(R(0).height, 240);
  EXPECT_EQ(R(0).cursor_x, 0);
  EXPECT_EQ(R(0).cursor_y, 0);
  Pixels p = CaptureTextBitmap(0);
  EXPECT_EQ(p.width, 360);
  EXPECT_TRUE(p.AllBlack(0, 0, 360, 240));
  // The colours survive the new bitmap.
  VNX_PushTextColours(0xFF0000, 0x0000FF);
  SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left + 8, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  PumpFor(10);
  EXPECT_EQ(GetTextColor(R(0).memory_dc), RGB(255, 0, 0));
  EXPECT_EQ(GetBkColor(R(0).memory_dc), RGB(0, 0, 255));

  // A size message for the size it already has (restoring from the task bar) keeps the text.
  VNX_Printf("keep");
  int x = R(0).cursor_x;
  SendMessageW(w, WM_SIZE, SIZE_MINIMIZED, 0);
  SendMessageW(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(R(0).width, R(0).height));
  EXPECT_EQ(R(0).cursor_x, x);
  EXPECT_TRUE(CaptureTextBitmap(0).AnyLit(0, 0, x, R(0).line_height));
}
TEST_F(TextWindowTest, ColourStackRepeatsItsOldestEntry) {
  ASSERT_EQ(VNX_OpenTextWindow(14, -1, -1, 200, 100), 0);
  // Ten pushes: colours 1..10 with backgrounds 101..110.
  for (int i = 1; i <= 10; i++) VNX_PushTextColours(i, 100 + i);
  EXPECT_EQ(R(14).text_colour, 10);
  EXPECT_EQ(GetTextColor(R(14).memory_dc), RgbWordToColorref(10));
  EXPECT_EQ(GetBkColor(R(14).memory_dc), RgbWordToColorref(110));
  // The stack holds 9..2; entry 7 (colour 2) then repeats.
  const int expected[] = {9, 8, 7, 6, 5, 4, 3, 2, 2, 2, 2};
  for (int e : expected) {
    VNX_PopTextColours();
    EXPECT_EQ(R(14).text_colour, e);
    EXPECT_EQ(R(14).background_colour, 100 + e);
    EXPECT_EQ(GetTextColor(R(14).memory_dc), RgbWordToColorref(uint32_t(e)));
  }
  // Push then pop restores exactly.
  VNX_PushTextColours(0x123456, 0x654321);
  VNX_PopTextColours();
  EXPECT_EQ(R(14).text_colour, 2);
}

// ---- keys -------------------------------------------------------------------------------

TEST_F(TextWindowTest, KeysGoToTheMainWindowAndCtrlKeysBecomeCommands) {
  ASSERT_TRUE(FreshTextWindow(0, 200, 100));
  ASSERT_EQ(VNX_OpenTextWindow(3, -1, -1, 200, 100), 0);
  HWND w0 = R(0).window, w3 = R(3).window;
  const WPARAM keys[] = {'X', VK_ESCAPE, 'S', 'C', 'Q', VK_F1};
  for (WPARAM k : keys) PostMessageW(w0, WM_KEYDOWN, k, 0);
  PumpFor(30);
  std::vector<RecordedMessage> got = TestMainWindowMessages();
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(got[i].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(got[i].wparam, keys[i]);
  }
  EXPECT_TRUE(IsWindow(w0));

  // Ctrl+S selects the window, Ctrl+Q closes it; nothing reaches the main window.
  ClearTestMainWindowMessages();
  EXPECT_EQ(vnx_current_text_window, 3);
  SetCtrlState(true);
  PostMessageW(w0, WM_KEYDOWN, 'S', 0);
  PumpFor(20);
  SetCtrlState(false);
  EXPECT_EQ(vnx_current_text_window, 0);
  SetCtrlState(true);
  PostMessageW(w3, WM_KEYDOWN, 'Q', 0);
  PumpFor(20);
  SetCtrlState(false);
  EXPECT_FALSE(IsWindow(w3));
  EXPECT_TRUE(TestMainWindowMessages().empty());

  // Characters typed while no line input waits are not kept.
  PostMessageW(w0, WM_CHAR, 'z', 0);
  PumpFor(10);
  EXPECT_EQ(TypedUnitCount(), 0);
}

// ---- formatted output --------------------------------------------------------------------

class OutputTest : public TextWindowTest {
 protected:
  // Window `n`, cleared, with a client area `columns` cells and a half wide
  // and `lines` lines and a half high.
  void OpenCells(int n, int columns, int lines) {
    ASSERT_TRUE(FreshTextWindow(n, 400, 300));
    cw = R(n).char_width;
    lh = R(n).line_height;
    ASSERT_TRUE(FreshTextWindow(n, columns * cw + cw / 2, lines * lh + lh / 2));
  }
  bool CellLit(const Pixels& p, int column, int line) {
    return p.AnyLit(column * cw, line * lh, (column + 1) * cw, (line + 1) * lh);
  }
  int cw = 0, lh = 0;
};

TEST_F(OutputTest, AbcThenLineFeed) {
  OpenCells(0, 30, 10);
  VNX_Printf("abc");
  EXPECT_EQ(R(0).cursor_x, 3 * cw);
  EXPECT_EQ(R(0).cursor_y, 0);
  Pixels p = CaptureTextBitmap(0);
  for (int c = 0; c < 3; c++) EXPECT_TRUE(CellLit(p, c, 0)) << c;
  EXPECT_TRUE(p.AllBlack(3 * cw, 0, p.width, p.height));
  VNX_Printf("\n");
  EXPECT_EQ(R(0).cursor_x, 0);
  EXPECT_EQ(R(0).cursor_y, lh);
  VNX_Printf("%s%d", "ab", 7);
  Pixels q = CaptureTextBitmap(0);
  for (int c = 0; c < 3; c++) EXPECT_TRUE(CellLit(q, c, 1)) << c;
  EXPECT_EQ(R(0).cursor_x, 3 * cw);
  // The same text at the same column draws the same pixels.
  for (int y = 0; y < lh; y++)
    for (int x = 0; x < 2 * cw; x++) ASSERT_EQ(q.At(x, y), q.At(x, lh + y));
}

TEST_F(OutputTest, RunsUseTheColoursWithAnOpaqueBackground) {
  OpenCells(0, 30, 10);
  VNX_PushTextColours(0xFF0000, 0x0000FF);
  VNX_Printf("a ");
  VNX_PopTextColours();
  Pixels p = CaptureTextBitmap(0);
  bool red = false;
  for (int y = 0; y < lh; y++)
    for (int x = 0; x < cw; x++) red |= p.At(x, y) == 0xFF0000;
  EXPECT_TRUE(red);
  // The space's whole cell is background.
  for (int y = 0; y < lh; y++)
    for (int x = cw; x < 2 * cw; x++) ASSERT_EQ(p.At(x, y), 0x0000FFu);
  EXPECT_TRUE(p.AllBlack(2 * cw, 0, p.width, lh));
}

TEST_F(OutputTest, LongLineWrapsAtTheLastWholeCell) {
  OpenCells(0, 20, 10);
  VNX_Printf("%s", std::string(23, '#').c_str());
  Pixels p = CaptureTextBitmap(0);
  for (int c = 0; c < 20; c++) EXPECT_TRUE(CellLit(p, c, 0)) << c;
  EXPECT_TRUE(p.AllBlack(20 * cw, 0, p.width, lh));  // the half cell stays empty
  for (int c = 0; c < 3; c++) EXPECT_TRUE(CellLit(p, c, 1)) << c;
  EXPECT_TRUE(p.AllBlack(3 * cw, lh, p.width, p.height));
  EXPECT_EQ(R(0).cursor_x, 3 * cw);
  EXPECT_EQ(R(0).cursor_y, lh);
}

TEST_F(OutputTest, TwoCellCharacterMovesWholeToTheNextLine) {
  OpenCells(0, 20, 10);
  // U+00E9 counts two cells; 19 one-cell characters leave one and a half.
  VNX_Printf("%s\xc3\xa9", std::string(19, 'a').c_str());
  Pixels p = CaptureTextBitmap(0);
  EXPECT_TRUE(CellLit(p, 18, 0));
  EXPECT_TRUE(p.AllBlack(19 * cw, 0, p.width, lh));
  EXPECT_TRUE(p.AnyLit(0, lh, 2 * cw, 2 * lh));
  EXPECT_TRUE(p.AllBlack(2 * cw, lh, p.width, p.height));
  EXPECT_EQ(R(0).cursor_x, 2 * cw);
  EXPECT_EQ(R(0).cursor_y, lh);
  // With room for two cells it stays on the line.
  VNX_Printf("\n%s\xc3\xa9", std::string(18, 'a').c_str());
  EXPECT_EQ(R(0).cursor_x, 20 * cw);
  EXPECT_EQ(R(0).cursor_y, 2 * lh);
}

TEST_F(OutputTest, JapaneseTextCountsItsCellsWhateverTheCodePage) {
  OpenCells(0, 30, 10);
  // UTF-8 text (the library's own messages): one two-cell character each,
  // and half-width katakana one cell, not the bytes read through another code page.
  const struct {
    const char* text;
    int cells;
  } cases[] = {
      {"\xe3\x81\x82", 2},
      {"\xe3\x82\xaf\xe3\x83\xaa\xe3\x83\x83\xe3\x83\x97", 8},
      {"\xef\xbd\xb1", 1},
      {"A\xe3\x81\x82" "B", 4},
  };
  for (const auto& c : cases) {
    VNX_Printf("\n");
    VNX_Printf("%s", c.text);
    EXPECT_EQ(R(0).cursor_x, c.cells * cw) << c.text;
  }
}

TEST_F(OutputTest, ScrollsOneLinePerLineFeedWithABlackStrip) {
  OpenCells(0, 20, 5);
  VNX_Printf("L0\nL1\nL2\nL3\nL4");
  ASSERT_EQ(R(0).cursor_y, 4 * lh);  // the fifth line still fits
  Pixels before = CaptureTextBitmap(0);
  for (int line = 0; line < 5; line++) EXPECT_TRUE(CellLit(before, 1, line)) << line;
  VNX_Printf("\n");
  EXPECT_EQ(R(0).cursor_x, 0);
  EXPECT_EQ(R(0).cursor_y, 4 * lh);
  Pixels after = CaptureTextBitmap(0);
  for (int y = 0; y < 4 * lh; y++) ASSERT_TRUE(after.RowEquals(y, before, y + lh)) << "row " << y;
  EXPECT_TRUE(after.AllBlack(0, 4 * lh, after.width, after.height));
  // Once more: exactly one more line, the new text now on the last line but one.
  VNX_Printf("L5\n");
  Pixels again = CaptureTextBitmap(0);
  for (int y = 0; y < 3 * lh; y++) ASSERT_TRUE(again.RowEquals(y, after, y + lh)) << "row " << y;
  EXPECT_TRUE(CellLit(again, 1, 3));
  EXPECT_TRUE(again.AllBlack(0, 4 * lh, again.width, again.height));
  // A wrap at the bottom scrolls as well.
  VNX_Printf("%s", std::string(25, 'w').c_str());
  EXPECT_EQ(R(0).cursor_y, 4 * lh);
  EXPECT_EQ(R(0).cursor_x, 5 * cw);
  EXPECT_EQ(ScrollIfNeeded(0), 0);
}

TEST_F(OutputTest, OutputBeyondTheBufferIsCutNotOverrun) {
  OpenCells(0, 50, 10);
  // 4095 bytes are kept: columns 50, so the last line holds 45.
  std::string big(6000, 'a');
  VNX_Printf("%s", big.c_str());
  EXPECT_EQ(R(0).cursor_x, ((4095 - 1) % 50 + 1) * cw);
  EXPECT_LE(R(0).cursor_y + lh, R(0).height);
  // A character cut in half at the end is dropped, and the rest stays UTF-8
  // (the katakana before it is still one cell).
  VNX_Printf("\n");
  std::string cut = "\xef\xbd\xb1" + std::string(4091, 'b') + "\xe3\x81\x82";
  VNX_Printf("%s", cut.c_str());
  EXPECT_EQ(R(0).cursor_x, ((4092 - 1) % 50 + 1) * cw);
}

}  // namespace
