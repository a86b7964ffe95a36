// TrueType text drawn into images at the shared text cursor.
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "support/test_runtime.h"
#include "text/line_input_seam.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

class TrueType : public ::testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    ASSERT_EQ(VNX_CreateImage(n, "tt", 0, 0, 120, 80, 100), 0);
    vnx_tttc = 0x00FFFFFF;
    VNX_TTFontSize(16, 16);
    ReplaceStyle("\x04\x02\x06");  // normal weight, upright, not underlined
  }
  void TearDown() override { VNX_DestroyImage(n); }
  static void ReplaceStyle(const char* codes) { VNX_TTPutString(codes); }

  // Bounding box of the lit pixels, or an empty box.
  RECT Ink() const {
    RECT box{INT_MAX, INT_MAX, -1, -1};
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 120; x++)
        if (vnx_pixels32[n][y * 120 + x] & 0xFFFFFF) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x);
          box.bottom = std::max<LONG>(box.bottom, y);
        }
    return box;
  }
  void Clear() { memset(vnx_pixels32[n], 0, 120 * 80 * 4); }
  static LOGFONTW Font() {
    LOGFONTW lf{};
    GetObjectW(vnx_image_text_font, sizeof lf, &lf);
    return lf;
  }
  const unsigned n = 7;
};

TEST_F(TrueType, DrawSizesTheFontFromTheRectangle) {
  TrueTypeDrawAt(10, 10, 49, 29, "H");
  EXPECT_EQ(vnx_font_height, 20);
  EXPECT_EQ(vnx_font_width, 20);
  EXPECT_EQ(Font().lfHeight, 20);
  EXPECT_EQ(Font().lfWidth, 20);
  RECT ink = Ink();
  ASSERT_GE(ink.right, 0) << "nothing drawn";
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 29);
  EXPECT_GT(vnx_tx, 10);
  EXPECT_EQ(vnx_ty, 29);
  EXPECT_EQ(vnx_tx0, 10);
}

TEST_F(TrueType, LineBreakGoesOneCellDownToTheMargin) {
  TrueTypeDrawAt(10, 10, 49, 29, "\nH");
  RECT ink = Ink();
  ASSERT_GE(ink.right, 0);
  EXPECT_EQ(vnx_ty, 49);
  EXPECT_GE(ink.left, 10);
  EXPECT_LT(ink.left, 20);
  EXPECT_GE(ink.top, 30);
  EXPECT_LE(ink.bottom, 49);
}

TEST_F(TrueType, StyleCodesLastUntilSwitchedOff) {
  TrueTypeDrawAt(0, 0, 19, 19, "\x03\x01" "A");
  EXPECT_EQ(Font().lfWeight, 700);
  EXPECT_TRUE(Font().lfItalic);
  VNX_TTPutString("B");  // a later string keeps the style
  EXPECT_EQ(Font().lfWeight, 700);
  EXPECT_TRUE(Font().lfItalic);
  VNX_TTPutString("\x05");
  EXPECT_TRUE(Font().lfUnderline);
  VNX_TTPutString("\x04\x02\x06");
  EXPECT_EQ(Font().lfWeight, 400);
  EXPECT_FALSE(Font().lfItalic);
  EXPECT_FALSE(Font().lfUnderline);
  // Other control codes do nothing.
  int tx = vnx_tx, ty = vnx_ty;
  VNX_TTPutString("\x07\x0d\x1f");
  EXPECT_EQ(vnx_tx, tx);
  EXPECT_EQ(vnx_ty, ty);
}

TEST_F(TrueType, TwoByteCharacterAdvancesOnce) {
  vnx_tx = vnx_tx0 = 5;
  vnx_ty = 40;
  VNX_TTPutChar(0x82A0);  // one Shift-JIS character
  int one = vnx_tx - 5;
  EXPECT_GT(one, 0);
  Clear();
  vnx_tx = 5;
  VNX_TTPutString("\x82\xa0");
  EXPECT_EQ(vnx_tx - 5, one);
  // A lead byte at the end of the string is dropped, not drawn.
  int before = vnx_tx;
  VNX_TTPutString("\x82");
  EXPECT_EQ(vnx_tx, before);
}

TEST_F(TrueType, NothingIsDrawnWithoutACurrentImage) {
  unsigned saved = vnx_current_image;
  vnx_current_image = 300;
  vnx_tx = 0;
  vnx_ty = 20;
  VNX_TTPutString("abc");
  EXPECT_EQ(vnx_tx, 0);
  vnx_current_image = saved;
  RECT ink = Ink();
  EXPECT_LT(ink.right, 0);
}

// Plays the user for the "Draw" command: two clicks on the image, then a typed line.
struct DrawUser {
  static DrawUser* current;
  HWND window;
  int zoom;
  int state = 0;
  int ticks = 0;
  void Click(int x, int y) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x * zoom / 100, y * zoom / 100));
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DrawUser& u = *current;
    u.ticks++;
    if (u.state == 0 && vnx_picking.load()) {
      u.Click(10, 10);
      u.state = 1;
      u.ticks = 0;
    } else if (u.state == 1 && u.ticks > 5 && !vnx_clicked.load()) {
      u.Click(49, 29);
      u.state = 2;
    } else if (u.state == 2 && vnx_input_busy.load()) {
      for (const char* p = "H\r"; *p; p++) AppendTypedUnit(wchar_t(*p));
      u.state = 3;
    }
  }
};
DrawUser* DrawUser::current = nullptr;

TEST_F(TrueType, DrawCommandPicksARectangleThenAsksForTheText) {
  DrawUser user{vnx_images[n].window, vnx_images[n].zoom};
  DrawUser::current = &user;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, DrawUser::Tick);
  TrueTypeDrawCommand(vnx_images[n].window);
  KillTimer(nullptr, timer);
  EXPECT_EQ(user.state, 3);
  EXPECT_EQ(vnx_current_image, n);
  EXPECT_EQ(vnx_font_height, 20);
  EXPECT_EQ(vnx_font_width, 20);
  RECT ink = Ink();
  ASSERT_GE(ink.right, 0) << "nothing drawn";
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 29);
  if (vnx_text_windows[0].in_use) VNX_CloseTextWindow(0);
}

// The font dialog is modal but pumps: while it is up, the font in use must
// stay a live font (a Draw from another image window may use it meanwhile).
// After it, the font of the dialog's choice replaces it and the old one is gone.
struct FontDialogWatch {
  static FontDialogWatch* current;
  HFONT during = nullptr;
  int type_during = 0;
  bool answered = false;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    FontDialogWatch& w = *current;
    if (w.answered) return;
    DWORD me = GetCurrentThreadId();
    HWND dialog = nullptr;
    while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
      if (GetWindowThreadProcessId(dialog, nullptr) == me && IsWindowVisible(dialog)) break;
    }
    if (!dialog) return;
    w.during = vnx_image_text_font;
    w.type_during = int(GetObjectType(vnx_image_text_font));
    w.answered = true;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
  }
};
FontDialogWatch* FontDialogWatch::current = nullptr;

TEST_F(TrueType, FontChangeKeepsTheFontAliveDuringItsDialog) {
  const HFONT before = vnx_image_text_font;
  FontDialogWatch watch;
  FontDialogWatch::current = &watch;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, FontDialogWatch::Tick);
  TrueTypeFontChangeCommand(vnx_images[n].window);
  KillTimer(nullptr, timer);
  ASSERT_TRUE(watch.answered) << "no font dialog";
  EXPECT_EQ(watch.during, before);
  EXPECT_EQ(watch.type_during, OBJ_FONT) << "the font was deleted before the dialog";
  ASSERT_NE(vnx_image_text_font, nullptr);
  EXPECT_EQ(GetObjectType(vnx_image_text_font), DWORD(OBJ_FONT));
  EXPECT_NE(vnx_image_text_font, before);
  EXPECT_EQ(GetObjectType(before), 0u) << "the old font was not deleted";
}

// Without a console to type into, Draw draws nothing: the line it did not get
// is empty, not whatever its buffer held before. The stack below the command
// is filled with letters first, as an earlier call would leave it.
LRESULT CALLBACK RefuseConsoles(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    const wchar_t* cls = reinterpret_cast<const CBT_CREATEWNDW*>(lp)->lpcs->lpszClass;
    if (HIWORD(reinterpret_cast<UINT_PTR>(cls)) && wcscmp(cls, L"vnx_twi") == 0) return 1;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

__attribute__((noinline)) void LeaveLettersOnTheStack() {
  volatile char letters[8192];
  for (size_t i = 0; i < sizeof letters; i++) letters[i] = 'W';
}

__attribute__((noinline)) void DrawWithoutAConsole(HWND window) {
  LeaveLettersOnTheStack();
  TrueTypeDrawCommand(window);
}

TEST_F(TrueType, DrawWithoutAConsoleDrawsNothing) {
  for (int i = 0; i < 256; i++)
    if (vnx_text_windows[i].in_use) VNX_CloseTextWindow(i);
  HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseConsoles, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  DrawUser user{vnx_images[n].window, vnx_images[n].zoom};
  DrawUser::current = &user;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, DrawUser::Tick);
  DrawWithoutAConsole(vnx_images[n].window);
  KillTimer(nullptr, timer);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(user.state, 2) << "two clicks, and no prompt to type into";
  EXPECT_FALSE(vnx_text_windows[0].in_use);
  RECT ink = Ink();
  EXPECT_LT(ink.right, 0) << "drew text nobody typed";
}

}  // namespace
