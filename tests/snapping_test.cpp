// Snapping on real windows: the list is rebuilt from the library's windows and
// each window class snaps its proposed rectangle on WM_MOVING while Ctrl is held.
#include "boxes/boxes.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

namespace {

void SetCtrl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  keys[VK_LCONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

RECT WindowRectOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r;
}

// What the window procedure makes of a proposed rectangle during a drag.
RECT Moving(HWND w, RECT proposed) {
  SendMessageW(w, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&proposed));
  return proposed;
}

RECT Shifted(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

class Snapping : public ::testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    ASSERT_EQ(VNX_CreateImage(0, "fixed", 300, 200, 160, 120, 100), 0);
    ASSERT_EQ(VNX_CreateImage(1, "dragged", 900, 600, 100, 80, 100), 0);
    PumpFor(50);
    RebuildSnapList();
    fixed_ = WindowRectOf(vnx_images[0].window);
    dragged_ = vnx_images[1].window;
  }
  void TearDown() override {
    SetCtrl(false);
    VNX_DestroyImage(0);
    VNX_DestroyImage(1);
    PumpFor(20);
  }
  // A proposal for the dragged window with its left edge `gap` pixels right of
  // the fixed window's right edge and its top `dy` below the fixed top.
  RECT BesideFixed(int gap, int dy) const {
    RECT d = WindowRectOf(dragged_);
    int w = d.right - d.left, h = d.bottom - d.top;
    return RECT{fixed_.right + gap, fixed_.top + dy, fixed_.right + gap + w, fixed_.top + dy + h};
  }
  RECT fixed_{};
  HWND dragged_ = nullptr;
};

TEST_F(Snapping, ListHoldsStripsImagesTextWindowsAndMain) {
  int before = SnapListCount();
  EXPECT_EQ(before, 4 + 2 + 1);  // strips, two images, the main window
  VNX_OpenTextWindow(3, 10, 10, 200, 100);
  PumpFor(20);
  EXPECT_EQ(SnapListCount(), before + 1);
  VNX_CloseTextWindow(3);
  RebuildSnapList();
  EXPECT_EQ(SnapListCount(), before);
}

TEST_F(Snapping, WithoutCtrlNothingMoves) {
  SetCtrl(false);
  RECT p = BesideFixed(3, 2);
  RECT got = Moving(dragged_, p);
  EXPECT_TRUE(EqualRect(&got, &p));
}

TEST_F(Snapping, SevenPixelsSnapEightDoNot) {
  SetCtrl(true);
  RECT p7 = BesideFixed(7, 40);
  RECT got = Moving(dragged_, p7);
  EXPECT_EQ(got.left, fixed_.right);
  EXPECT_EQ(got.right - got.left, p7.right - p7.left);
  RECT p8 = BesideFixed(8, 40);
  got = Moving(dragged_, p8);
  EXPECT_TRUE(EqualRect(&got, &p8));
}

TEST_F(Snapping, TopsAlignAfterASideBySideSnap) {
  SetCtrl(true);
  RECT got = Moving(dragged_, BesideFixed(-3, 5));  // slightly overlapping, 5 below
  EXPECT_EQ(got.left, fixed_.right);
  EXPECT_EQ(got.top, fixed_.top);
}

TEST_F(Snapping, WorkAreaBottomAttracts) {
  SetCtrl(true);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT d = WindowRectOf(dragged_);
  RECT p = Shifted(d, 0, work.bottom - 6 - d.bottom);
  p = Shifted(p, 1200 - p.left, 0);  // far from the other windows
  RECT got = Moving(dragged_, p);
  EXPECT_EQ(got.bottom, work.bottom);
}

TEST_F(Snapping, OwnEntryNeverAttracts) {
  SetCtrl(true);
  // Dragged right by its own width less 3: the new left edge lies 3 pixels
  // from where its right edge was, which would attract any other window.
  RECT d = WindowRectOf(dragged_);
  RECT p = Shifted(d, (d.right - d.left) - 3, 3);
  RECT got = Moving(dragged_, p);
  EXPECT_TRUE(EqualRect(&got, &p));
}

TEST_F(Snapping, TextWindowsSnapToo) {
  ASSERT_EQ(VNX_OpenTextWindow(4, 1000, 100, 200, 100), 0);
  PumpFor(20);
  SetCtrl(true);
  HWND text = vnx_text_windows[4].window;
  RECT t = WindowRectOf(text);
  RECT p = Shifted(t, fixed_.right + 5 - t.left, fixed_.top + 30 - t.top);
  RECT got = Moving(text, p);
  EXPECT_EQ(got.left, fixed_.right);
  VNX_CloseTextWindow(4);
}

TEST_F(Snapping, ButtonBoxSnapsToo) {
  VNX_OpenButtonBox(1000, 500, 2, 2);
  ASSERT_NE(vnx_button_box, nullptr);
  PumpFor(20);
  SetCtrl(true);
  RECT b = WindowRectOf(vnx_button_box);
  RECT p = Shifted(b, fixed_.left - 4 - b.right, fixed_.top + 10 - b.top);  // 4 short of the fixed window's left
  RECT got = Moving(vnx_button_box, p);
  EXPECT_EQ(got.right, fixed_.left);
  VNX_CloseButtonBox();
}

}  // namespace
