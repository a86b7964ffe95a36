// TrueType text drawn into images at the shared text cursor.
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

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

}  // namespace
