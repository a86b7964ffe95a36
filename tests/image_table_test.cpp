// The image table: creation and its result codes, pixel layout, destruction,
// re-creation, the current image with its history, colour tables, and the
// create/redraw requests served for the main thread.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "support/test_runtime.h"
#include "text/line_input_seam.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Destroying a window costs Wine about two seconds without a window manager,
// so images live on from test to test: each test uses numbers of its own and
// destroys only what its case is about.
class ImageTable : public testing::Test {
 protected:
  // Runs once for the suite, since images are kept from test to test; ResetImageTables is called
  // only here.
  static void SetUpTestSuite() {
    VnxTestInit();
    ResetImageTables();
  }
  // Handles what a test left in the queue before the next test starts.
  void TearDown() override { PumpFor(10); }
  // A known start for the current image and its history.
  static void StartHistoryAt(unsigned current) {
    vnx_current_image = current;
    for (auto& h : vnx_image_history) h = current;
  }
};

// Counts windows of the image window class, "vnx_iw". The 16-character buffer holds that name.
// TRUE keeps the enumeration going.
BOOL CALLBACK CountImageWindow(HWND window, LPARAM count) {
  wchar_t name[16];
  if (GetClassNameW(window, name, 16) && wcscmp(name, L"vnx_iw") == 0) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// EnumThreadWindows reaches only this thread's windows that are not child windows, so the count
// covers the image windows made here.
int ImageWindowCount() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountImageWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// bmWidthBytes is the row stride GDI itself gives the DIB section.
int RowBytesOf(unsigned n) {
  DIBSECTION section{};
  GetObjectW(vnx_images[n].bitmap, sizeof section, &section);
  return section.dsBm.bmWidthBytes;
}

TEST_F(ImageTable, OneByOneImageIsRaisedToTheSmallestWindow) {
  int windows = ImageWindowCount();
  StartHistoryAt(0);
  // Width 0 and height -5 both become 1. With limit mode 1, the 1 x 1 image is zoomed until it
  // fills the smallest window.
  ASSERT_EQ(CreateImage(3, "t", -1, -1, 0, -5, 32, 100), 0);
  const ImageRecord& r = vnx_images[3];
  EXPECT_EQ(r.in_use, 1u);
  EXPECT_EQ(r.bits, 32u);
  EXPECT_EQ(r.width, 1);
  EXPECT_EQ(r.height, 1);
  EXPECT_EQ(r.size_limit_mode, 1);
  SizeLimits limits = GetImageSizeLimits(1);
  // The zoom is the larger of ceil(100 * min_width) and ceil(100 * min_height), so a view of zoom
  // / 100 pixels meets both minimums.
  int expected = int(std::max(std::ceil(100.0 * limits.min_width), std::ceil(100.0 * limits.min_height)));
  EXPECT_EQ(r.zoom, expected);
  EXPECT_GT(r.zoom, 1000);
  EXPECT_EQ(r.view_width, expected / 100);
  EXPECT_EQ(r.view_height, expected / 100);
  SIZE client = ClientSizeOf(r.window);
  EXPECT_EQ(client.cx, r.view_width);
  EXPECT_EQ(client.cy, r.view_height);
  EXPECT_EQ(std::string(r.title), "t");
  EXPECT_EQ(vnx_current_image, 3u);
  // Creating the image pushes the previous current image, 0, to the top of the history.
  EXPECT_EQ(vnx_image_history[0], 0u);
  EXPECT_EQ(ImageWindowCount(), windows + 1);
  EXPECT_EQ(GetForegroundWindow(), r.window);
}

TEST_F(ImageTable, WindowStyleOwnerTextAndPlace) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ASSERT_EQ(CreateImage(10, "beam cross-section", 0, 0, 640, 480, 32, 100), 0);
  HWND w = vnx_images[10].window;
  // The system adds WS_CLIPSIBLINGS and WS_EX_WINDOWEDGE on its own.
  LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_EQ(style & 0x10CC0000, 0x10CC0000);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD | WS_POPUP), 0);
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // Image windows are owned by the main window.
  EXPECT_EQ(GetWindow(w, GW_OWNER), VNXMAINWINDOW);
  wchar_t class_name[16];
  GetClassNameW(w, class_name, 16);
  EXPECT_STREQ(class_name, L"vnx_iw");
  // The window text adds the zoom in percent to the title.
  EXPECT_EQ(WindowTextOf(w), "beam cross-section(100%)");
  SIZE client = ClientSizeOf(w);
  EXPECT_EQ(client.cx, 640);
  EXPECT_EQ(client.cy, 480);
  RECT outer;
  GetWindowRect(w, &outer);
  // A position of (0, 0) is taken from the top-left corner of the work area, not of the screen;
  // the second window at y 516 lands at work.top + 516.
  EXPECT_EQ(outer.left, work.left);
  EXPECT_EQ(outer.top, work.top);
  // The window and memory contexts start in HALFTONE.
  EXPECT_EQ(GetStretchBltMode(vnx_images[10].window_dc), HALFTONE);
  EXPECT_EQ(GetStretchBltMode(vnx_images[10].memory_dc), HALFTONE);
  EXPECT_EQ(GetCurrentObject(vnx_images[10].memory_dc, OBJ_BITMAP), vnx_images[10].bitmap);

  ASSERT_EQ(CreateImage(11, "along x", 0, 516, 640, 300, 32, 100), 0);
  GetWindowRect(vnx_images[11].window, &outer);
  EXPECT_EQ(outer.left, work.left);
  EXPECT_EQ(outer.top, work.top + 516);
}

TEST_F(ImageTable, LargeZoomIsLoweredToTheScreen) {
  ASSERT_EQ(CreateImage(13, "big", 0, 0, 640, 480, 32, 1000), 0);
  const ImageRecord& r = vnx_images[13];
  // A zoom of 1000 on 640 x 480 is too big for the screen, so it is lowered, and the window text
  // shows the lowered zoom.
  EXPECT_LT(r.zoom, 1000);
  EXPECT_EQ(WindowTextOf(r.window), "big(" + std::to_string(r.zoom) + "%)");
  SIZE client = ClientSizeOf(r.window);
  EXPECT_EQ(client.cx, r.view_width);
  EXPECT_EQ(client.cy, r.view_height);
  // On the test display (Xvfb 1920 x 1080 under Wine) the height bounds it:
  // 1080 less the caption (19 or 23 pixels) over 480 rows.
  const struct {
    int caption, zoom, width, height;
  } known[] = {{19, 221, 1414, 1060}, {23, 220, 1408, 1056}};
  if (GetSystemMetrics(SM_CXSCREEN) == 1920 && GetSystemMetrics(SM_CYSCREEN) == 1080) {
    for (const auto& k : known) {
      if (GetSystemMetrics(SM_CYCAPTION) != k.caption) continue;
      EXPECT_EQ(r.zoom, k.zoom);
      EXPECT_EQ(r.view_width, k.width);
      EXPECT_EQ(r.view_height, k.height);
    }
  }
}

TEST_F(ImageTable, SizeLimitsFollowTheSystemMetrics) {
  SizeLimits a = GetImageSizeLimits(1);
  int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  // In mode 1 the minimum is the system's smallest window less its frame and caption. The maximum
  // is the screen width and the screen height less the caption.
  EXPECT_EQ(a.min_width, GetSystemMetrics(SM_CXMIN) - 2 * frame);
  EXPECT_EQ(a.min_height, GetSystemMetrics(SM_CYMIN) - 2 * frame - caption);
  EXPECT_EQ(a.max_width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(a.max_height, GetSystemMetrics(SM_CYSCREEN) - caption);
  SizeLimits b = GetImageSizeLimits(0);
  // In mode 0 the minimum is 1 x 1 and the maximum is twice the screen.
  EXPECT_EQ(b.min_width, 1);
  EXPECT_EQ(b.min_height, 1);
  EXPECT_EQ(b.max_width, 2 * GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(b.max_height, 2 * GetSystemMetrics(SM_CYSCREEN));
  int zoom = -1, w = -1, h = -1;
  // Mode 7 is refused with 2, and zoom is not written.
  EXPECT_EQ(FitZoom(640, 480, 100, 7, &zoom, &w, &h), 2);
  EXPECT_EQ(zoom, -1);
  // 640 x 480 at 100% fits in mode 1, so FitZoom keeps the zoom and the view equals the image.
  EXPECT_EQ(FitZoom(640, 480, 100, 1, &zoom, &w, &h), 0);
  EXPECT_EQ(zoom, 100);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(ImageTable, ResultCodesLeaveNothingBehind) {
  int windows = ImageWindowCount();
  StartHistoryAt(3);
  struct Case {
    unsigned n;
    int bits;
    int expected;
  } cases[] = {{50, 16, 3}, {50, 0, 3}, {50, 24, 3}, {256, 32, 4}, {1000, 8, 4}, {0xFFFFFFFFu, 32, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " bits " << c.bits);
    EXPECT_EQ(CreateImage(c.n, "x", 0, 0, 10, 10, c.bits, 100), c.expected);
  }
  // No refused creation leaves a slot, a window or a change of current image behind.
  EXPECT_EQ(vnx_images[50].in_use, 0u);
  EXPECT_EQ(ImageWindowCount(), windows);
  EXPECT_EQ(vnx_current_image, 3u);
}

TEST_F(ImageTable, NumberInUseIsRefusedAndTheImageKept) {
  ASSERT_EQ(VNX_CreateImage(14, "first", 0, 0, 200, 100, 100), 0);
  HWND window = vnx_images[14].window;
  uint32_t* pixels = vnx_pixels32[14];
  pixels[0] = 0x123456;
  // The number is taken, so the 8-bit request returns 1. The 32-bit image, its window, title,
  // pixel pointer and pixels all stay.
  EXPECT_EQ(VNX_CreateImage8(14, "second", 0, 0, 300, 300, 100), 1);
  EXPECT_EQ(vnx_images[14].window, window);
  EXPECT_EQ(vnx_images[14].bits, 32u);
  EXPECT_EQ(vnx_images[14].width, 200);
  EXPECT_EQ(std::string(vnx_images[14].title), "first");
  EXPECT_EQ(WindowTextOf(window), "first(100%)");
  EXPECT_EQ(vnx_pixels32[14], pixels);
  EXPECT_EQ(pixels[0], 0x123456u);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(ImageTable, HugeImagesGiveAResultCodeAndNoLeftovers) {
  int windows = ImageWindowCount();
  ASSERT_EQ(CreateImage(15, "old", 0, 0, 8, 8, 32, 100), 0);
  // Too big for any DIB section: refused before a window appears.
  EXPECT_EQ(CreateImage(16, "huge", 0, 0, 30000, 30000, 32, 100), 3);
  EXPECT_EQ(vnx_images[16].in_use, 0u);
  EXPECT_EQ(ImageWindowCount(), windows + 1);
  EXPECT_EQ(vnx_current_image, 15u);
  // Within what GDI accepts but beyond a 32-bit process: GDI itself refuses,
  // and the window and contexts made so far are released.
  if (sizeof(void*) == 4) {
    // 22000 * 22000 * 4 bytes is about 1.9 GB, which a 32-bit process cannot map. The window,
    // title and slot are released again.
    EXPECT_EQ(CreateImage(16, "huge", 0, 0, 22000, 22000, 32, 100), 3);
    EXPECT_EQ(vnx_images[16].in_use, 0u);
    EXPECT_EQ(vnx_images[16].window, nullptr);
    EXPECT_EQ(vnx_images[16].title, nullptr);
    EXPECT_EQ(ImageWindowCount(), windows + 1);
    EXPECT_EQ(vnx_current_image, 15u);
  }
  // After the refusals, number 16 can still be created, and it adds exactly one window.
  EXPECT_EQ(CreateImage(16, "after", 0, 0, 8, 8, 32, 100), 0);
  EXPECT_EQ(ImageWindowCount(), windows + 2);
}

TEST_F(ImageTable, PixelLayoutIsTopDownWithPaddedByteRows) {
  ASSERT_EQ(VNX_CreateImage8(17, "g", 0, 0, 3, 2, 100), 0);
  ASSERT_EQ(VNX_CreateImage(18, "c", 0, 0, 3, 2, 100), 0);
  // A 3-pixel 8-bit row is padded to 4 bytes, and ImageStride8 agrees. A 32-bit row of 3 pixels is
  // 12 bytes.
  EXPECT_EQ(RowBytesOf(17), 4);
  EXPECT_EQ(ImageStride8(3), 4);
  EXPECT_EQ(RowBytesOf(18), 12);
  // For an 8-bit image both pixel pointers hold the same address.
  EXPECT_EQ(static_cast<void*>(vnx_pixels8[17]), static_cast<void*>(vnx_pixels32[17]));
  // New images are all zero.
  for (int i = 0; i < 8; i++) EXPECT_EQ(vnx_pixels8[17][i], 0);
  for (int i = 0; i < 6; i++) EXPECT_EQ(vnx_pixels32[18][i], 0u);

  vnx_pixels8[17][0] = 10;           // (0, 0): top left
  // Row 1 starts at byte 4, so (2, 1) is byte 6.
  vnx_pixels8[17][1 * 4 + 2] = 200;  // (2, 1)
  vnx_pixels32[18][0] = 0x00FF0000;
  vnx_pixels32[18][1 * 3 + 2] = 0x00112233;
  GdiFlush();
  // The default table is a grey ramp, so index 10 reads as RGB(10, 10, 10). The 32-bit value
  // 0x00FF0000 reads as pure red, so pixels are laid out as 0x00RRGGBB.
  EXPECT_EQ(GetPixel(vnx_images[17].memory_dc, 0, 0), RGB(10, 10, 10));
  EXPECT_EQ(GetPixel(vnx_images[17].memory_dc, 2, 1), RGB(200, 200, 200));
  EXPECT_EQ(GetPixel(vnx_images[17].memory_dc, 2, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(vnx_images[18].memory_dc, 0, 0), RGB(0xFF, 0, 0));
  EXPECT_EQ(GetPixel(vnx_images[18].memory_dc, 2, 1), RGB(0x11, 0x22, 0x33));
}

TEST_F(ImageTable, ColourTables) {
  ASSERT_EQ(VNX_CreateImage8(19, "g", 0, 0, 16, 16, 100), 0);
  RGBQUAD table[256];
  ASSERT_EQ(VNX_GetColorTable(table), 0);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(table[i].rgbRed, i);
    EXPECT_EQ(table[i].rgbGreen, i);
    EXPECT_EQ(table[i].rgbBlue, i);
  }
  // RGBQUAD is blue, green, red, reserved, so entry 0 is red and entry 1 is blue.
  RGBQUAD two[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
  EXPECT_EQ(VNX_SetColorTable(two, 2), 0);
  ASSERT_EQ(VNX_GetColorTable(table), 0);
  EXPECT_EQ(table[0].rgbRed, 255);
  EXPECT_EQ(table[0].rgbBlue, 0);
  EXPECT_EQ(table[1].rgbBlue, 255);
  // Setting two entries replaces only those two; entry 2 keeps its grey value.
  EXPECT_EQ(table[2].rgbRed, 2);
  // More than 256 entries are taken as 256; nothing is read past them.
  RGBQUAD many[256];
  for (int i = 0; i < 256; i++) many[i] = RGBQUAD{BYTE(255 - i), 0, 0, 0};
  EXPECT_EQ(VNX_SetColorTable(many, 100000), 0);
  ASSERT_EQ(VNX_GetColorTable(table), 0);
  EXPECT_EQ(table[255].rgbBlue, 0);
  EXPECT_EQ(table[0].rgbBlue, 255);
  // A null table and a negative count both return 0 and change nothing, as the unchanged entry 0
  // shows.
  EXPECT_EQ(VNX_SetColorTable(nullptr, 5), 0);
  EXPECT_EQ(VNX_SetColorTable(many, -3), 0);
  ASSERT_EQ(VNX_GetColorTable(table), 0);
  EXPECT_EQ(table[0].rgbBlue, 255);

  ASSERT_EQ(VNX_CreateImage(20, "c", 0, 0, 16, 16, 100), 0);
  // The 32-bit image just created is current, so both calls return 2.
  EXPECT_EQ(VNX_SetColorTable(two, 2), 2);
  EXPECT_EQ(VNX_GetColorTable(table), 2);
  StartHistoryAt(255);  // a free number
  // With the current number free, both calls return 1.
  EXPECT_EQ(VNX_SetColorTable(two, 2), 1);
  EXPECT_EQ(VNX_GetColorTable(table), 1);
}

TEST_F(ImageTable, SelectAndPreviousWalkTheHistory) {
  for (unsigned n : {0u, 5u, 6u}) ASSERT_EQ(VNX_CreateImage(n, "h", 0, 0, 8, 8, 100), 0);
  StartHistoryAt(0);
  // Each select pushes the old current image onto the history, so after 5 then 6 the history reads
  // 5, 0.
  EXPECT_EQ(VNX_SelectImage(5), 0);
  EXPECT_EQ(VNX_SelectImage(6), 0);
  EXPECT_EQ(vnx_current_image, 6u);
  EXPECT_EQ(vnx_image_history[0], 5u);
  EXPECT_EQ(vnx_image_history[1], 0u);
  // PreviousImage pops the top of the history back into the current image.
  EXPECT_EQ(VNX_PreviousImage(), 0);
  EXPECT_EQ(vnx_current_image, 5u);
  EXPECT_EQ(vnx_image_history[0], 0u);

  // Free and out-of-range numbers change nothing.
  unsigned before[8];
  memcpy(before, vnx_image_history, sizeof before);
  // Number 7 is free and 256 is out of range; both return 1 and leave the history as it was.
  EXPECT_EQ(VNX_SelectImage(7), 1);
  EXPECT_EQ(VNX_SelectImage(256), 1);
  EXPECT_EQ(vnx_current_image, 5u);
  EXPECT_EQ(memcmp(before, vnx_image_history, sizeof before), 0);
}

TEST_F(ImageTable, HistoryKeepsEightAndDuplicatesTheOldest) {
  StartHistoryAt(0);
  for (unsigned n = 40; n < 50; n++) ASSERT_EQ(VNX_CreateImage(n, "h", 0, 0, 8, 8, 100), 0);
  // Creation selected 40..49 in turn.
  EXPECT_EQ(vnx_current_image, 49u);
  // Creating 40..49 from a history of all zeros leaves 49 current and 48, 47 .. 41 in the eight
  // entries.
  for (unsigned i = 0; i < 8; i++) EXPECT_EQ(vnx_image_history[i], 48u - i);
  // Each pop shifts the history up and copies the oldest entry into the freed end. After eight
  // pops the current image is 41 and all eight entries are 41.
  for (int i = 0; i < 8; i++) EXPECT_EQ(VNX_PreviousImage(), 0);
  EXPECT_EQ(vnx_current_image, 41u);
  for (unsigned i = 0; i < 8; i++) EXPECT_EQ(vnx_image_history[i], 41u);
}

TEST_F(ImageTable, DestroyedImageOnTopOfTheHistoryCannotComeBack) {
  for (unsigned n : {60u, 65u, 66u}) ASSERT_EQ(VNX_CreateImage(n, "h", 0, 0, 8, 8, 100), 0);
  EXPECT_EQ(vnx_image_history[0], 65u);
  HWND window = vnx_images[65].window;
  uint32_t* pixels = vnx_pixels32[65];
  // VNX_DestroyImage closes the window and frees the slot. The current image stays 66.
  EXPECT_EQ(VNX_DestroyImage(65), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(vnx_images[65].in_use, 0u);
  EXPECT_EQ(vnx_pixels32[65], pixels);  // not cleared, as callers expect
  EXPECT_EQ(vnx_current_image, 66u);
  for (int i = 0; i < 3; i++) {
    // The top of the history is the destroyed 65, so PreviousImage returns 1 and leaves both the
    // current image and the history unchanged.
    EXPECT_EQ(VNX_PreviousImage(), 1);
    EXPECT_EQ(vnx_current_image, 66u);
    EXPECT_EQ(vnx_image_history[0], 65u);
  }
  // Destroying a free number or 256 returns 1.
  EXPECT_EQ(VNX_DestroyImage(65), 1);
  EXPECT_EQ(VNX_DestroyImage(256), 1);
  // The number can be used again.
  EXPECT_EQ(VNX_CreateImage(65, "again", 0, 0, 4, 4, 100), 0);
  // Recreating 65 selects it and pushes 66, so PreviousImage now returns to 66.
  EXPECT_EQ(VNX_PreviousImage(), 0);
  EXPECT_EQ(vnx_current_image, 66u);
}

TEST_F(ImageTable, CloseBoxDestroysTheImage) {
  ASSERT_EQ(VNX_CreateImage(70, "c", 0, 0, 8, 8, 100), 0);
  HWND window = vnx_images[70].window;
  // The close box sends WM_CLOSE; handling it destroys the image, frees its title and closes the
  // window.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(vnx_images[70].in_use, 0u);
  EXPECT_EQ(vnx_images[70].title, nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ImageTable, FindAndSelectByWindow) {
  ASSERT_EQ(VNX_CreateImage(71, "a", 0, 0, 8, 8, 100), 0);
  ASSERT_EQ(VNX_CreateImage(72, "b", 0, 0, 8, 8, 100), 0);
  EXPECT_EQ(FindImageByWindow(vnx_images[71].window), 71);
  EXPECT_EQ(FindImageByWindow(vnx_images[72].window), 72);
  // Windows that are not image windows, including a null handle, give -1.
  EXPECT_EQ(FindImageByWindow(VNXMAINWINDOW), -1);
  EXPECT_EQ(FindImageByWindow(nullptr), -1);
  // Selecting by window pushes the old current image, 72, as VNX_SelectImage does. A failed select
  // below leaves both unchanged.
  EXPECT_EQ(SelectImageByWindow(vnx_images[71].window), 71);
  EXPECT_EQ(vnx_current_image, 71u);
  EXPECT_EQ(vnx_image_history[0], 72u);
  EXPECT_EQ(SelectImageByWindow(VNXMAINWINDOW), -1);
  EXPECT_EQ(vnx_current_image, 71u);
  EXPECT_EQ(vnx_image_history[0], 72u);
}

TEST_F(ImageTable, ResizeKeepsEverythingButThePixels) {
  ASSERT_EQ(VNX_CreateImage8(80, "keep me", 30, 40, 200, 150, 200), 0);
  RGBQUAD red{0, 0, 255, 0};
  ASSERT_EQ(VNX_SetColorTable(&red, 1), 0);
  ASSERT_EQ(SetImageStretchMode(80, COLORONCOLOR), 0);
  vnx_pixels8[80][0] = 77;
  RECT before;
  GetWindowRect(vnx_images[80].window, &before);

  // Resizing keeps the zoom, title, stretch mode, colour table and window position but gives new,
  // zeroed pixels. The client becomes 150 * 2 by 100 * 2.
  EXPECT_EQ(VNX_ResizeImage(80, 150, 100), 0);
  const ImageRecord& r = vnx_images[80];
  EXPECT_EQ(r.in_use, 1u);
  EXPECT_EQ(r.width, 150);
  EXPECT_EQ(r.height, 100);
  EXPECT_EQ(r.bits, 8u);
  EXPECT_EQ(r.zoom, 200);
  EXPECT_EQ(std::string(r.title), "keep me");
  EXPECT_EQ(GetImageStretchMode(80), COLORONCOLOR);
  EXPECT_EQ(GetStretchBltMode(r.memory_dc), COLORONCOLOR);
  EXPECT_EQ(WindowTextOf(r.window), "keep me(200%)[8bit]*");
  RGBQUAD table[256];
  ASSERT_EQ(vnx_current_image, 80u);
  ASSERT_EQ(VNX_GetColorTable(table), 0);
  // Entry 0 keeps the red set above, and the other entries keep the grey ramp.
  EXPECT_EQ(table[0].rgbRed, 255);
  EXPECT_EQ(table[0].rgbBlue, 0);
  EXPECT_EQ(table[9].rgbBlue, 9);
  for (int i = 0; i < ImageStride8(150) * 100; i++) ASSERT_EQ(vnx_pixels8[80][i], 0) << i;
  RECT after;
  GetWindowRect(r.window, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  SIZE client = ClientSizeOf(r.window);
  EXPECT_EQ(client.cx, 300);
  EXPECT_EQ(client.cy, 200);

  // Sizes below 1 become 1 (and the zoom is raised for the window).
  EXPECT_EQ(VNX_ResizeImage(80, 0, -7), 0);
  EXPECT_EQ(vnx_images[80].width, 1);
  EXPECT_EQ(vnx_images[80].height, 1);
  // Number 200 holds no image and 256 is out of range; both give 1.
  EXPECT_EQ(VNX_ResizeImage(200, 5, 5), 1);
  EXPECT_EQ(VNX_ResizeImage(256, 5, 5), 1);
}

TEST_F(ImageTable, ResizeToAnImpossibleSizeKeepsTheOldImage) {
  ASSERT_EQ(VNX_CreateImage(81, "stay", 0, 0, 64, 32, 100), 0);
  HWND window = vnx_images[81].window;
  vnx_pixels32[81][5] = 0xABCDEF;
  // 30000 x 30000 gives 3 and 3000000 x 1 gives 2. Neither touches the image, its window or its
  // pixels.
  EXPECT_EQ(VNX_ResizeImage(81, 30000, 30000), 3);
  EXPECT_EQ(VNX_ResizeImage(81, 3000000, 1), 2);
  EXPECT_EQ(vnx_images[81].in_use, 1u);
  EXPECT_EQ(vnx_images[81].window, window);
  EXPECT_EQ(vnx_images[81].width, 64);
  EXPECT_EQ(vnx_pixels32[81][5], 0xABCDEFu);
}

// The main thread asks the worker (here the test's thread) for images.
TEST_F(ImageTable, CreateAndRedrawRequestsFromTheMainThread) {
  int results[3] = {-1, -1, -1};
  std::atomic<bool> finished{false};
  // This thread plays the main thread. Its results are read only after join, once finished is set.
  std::thread main_thread([&] {
    results[0] = RequestCreateImage(90, "090", 160, 120, 8);
    results[1] = RequestCreateImage(90, "again", 160, 120, 32);
    // 90 is already taken, which gives 1; 256 is out of range, which gives 4.
    results[2] = RequestCreateImage(256, "none", 40, 30, 32);
    RequestRedrawImage(90);
    // A redraw of a number out of range still returns, so finished gets set.
    RequestRedrawImage(300);
    finished = true;
  });
  bool done = PumpUntil(
      [&] {
        // A non-zero request code means a request is pending, and it is served here on the test's
        // thread, as the worker would serve it.
        if (vnx_request.code.load() != 0) VNX_ServeRequest();
        return finished.load();
      },
      10000);
  main_thread.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 1);
  EXPECT_EQ(results[2], 4);
  ASSERT_EQ(vnx_images[90].in_use, 1u);
  EXPECT_EQ(vnx_images[90].bits, 8u);
  EXPECT_EQ(std::string(vnx_images[90].title), "090");
  // The 8-bit image's window text gets "[8bit]" after the zoom.
  EXPECT_EQ(WindowTextOf(vnx_images[90].window), "090(100%)[8bit]");
  EXPECT_EQ(vnx_current_image, 90u);
}

// The main window's "Image Window" command asks on the console and has the
// worker create the image: here a second thread plays the main thread and
// the test's thread serves the requests as the worker does.
TEST_F(ImageTable, ImageWindowDialogueOfTheMainWindow) {
  struct Case {
    const char* typed;
    // Width, height and bits are typed in that order, each ended by a carriage return; 16 bits is
    // refused.
    int width, height, bits;  // bits 0: nothing is created
  } cases[] = {{"200\r150\r8\r", 200, 150, 8}, {"160\r120\r32\r", 160, 120, 32}, {"160\r120\r16\r", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    unsigned expected = 0;
    while (expected < 256 && vnx_images[expected].in_use) expected++;
    ASSERT_LT(expected, 256u);
    std::atomic<bool> finished{false};
    std::thread main_thread([&] {
      MainWindowProc(VNXMAINWINDOW, WM_COMMAND, IDM_IMAGE_WINDOW, 0);
      finished = true;
    });
    bool typed = false;
    bool done = PumpUntil(
        [&] {
          if (vnx_request.code.load() != 0) VNX_ServeRequest();
          // The answers are typed only once the dialogue is waiting for input, which
          // vnx_input_busy shows.
          if (!typed && vnx_input_busy.load() != 0) {
            // All three answers typed ahead into the ring: each line input
            // takes one line. (Posted WM_CHARs would be dropped whenever they
            // arrive between two line inputs, as keys typed then are.)
            for (const char* p = c.typed; *p; p++) AppendTypedUnit(wchar_t(*p));
            typed = true;
          }
          return finished.load();
        },
        20000);
    main_thread.join();
    ASSERT_TRUE(done);
    // With 16 bits nothing is created, so the lowest free number stays free.
    if (c.bits == 0) {
      EXPECT_EQ(vnx_images[expected].in_use, 0u);
      continue;
    }
    ASSERT_EQ(vnx_images[expected].in_use, 1u);
    char title[8];
    snprintf(title, sizeof title, "%03u", expected);
    EXPECT_EQ(std::string(vnx_images[expected].title), title);
    EXPECT_EQ(vnx_images[expected].width, c.width);
    EXPECT_EQ(vnx_images[expected].height, c.height);
    EXPECT_EQ(int(vnx_images[expected].bits), c.bits);
    EXPECT_EQ(WindowTextOf(vnx_images[expected].window),
              std::string(title) + "(100%)" + (c.bits == 8 ? "[8bit]" : ""));
    EXPECT_EQ(vnx_current_image, expected);
  }
}

}  // namespace
