// The image window's context menus and the commands of its tool menu, driven
// the way a user drives them: mouse buttons, keys, WM_COMMAND and clicks on
// the image for the picking tools.
#include "core/platform.h"
#include "image/image.h"
#include "workbench/workbench.h"
#include "imgproc/colour_readings.h"
#include "imgproc/imgproc.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One expected entry of a menu, matched position by position by ExpectMenu. For a separator only
// the separator flag is checked. For any other entry the text, the enabled state, the check mark
// and either the command id or the presence of a submenu are checked.
struct MenuRow {
  const char* text;  // nullptr: separator
  int id;            // -1: submenu
  bool checked;
};

// Reads an entry's text by position into a zeroed wide buffer, so an entry with no text gives an
// empty string. It then narrows the text with WideToAnsi so it can be compared with the narrow
// literals in the expected rows.
std::string ItemText(HMENU menu, int position) {
  wchar_t wide[256] = {};
  GetMenuStringW(menu, UINT(position), wide, 256, MF_BYPOSITION);
  char text[256];
  WideToAnsi(wide, text, 256);
  return text;
}

void ExpectMenu(HMENU menu, const std::vector<MenuRow>& rows) {
  // The count is asserted first so the loop never asks for a position past the end of the menu. A
  // mismatch in count ends the comparison at once.
  ASSERT_EQ(GetMenuItemCount(menu), int(rows.size()));
  for (size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE(testing::Message() << "position " << i);
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (!rows[i].text) {
      EXPECT_TRUE(state & MF_SEPARATOR);
      continue;
    }
    EXPECT_EQ(ItemText(menu, int(i)), rows[i].text);
    // Every entry that is not a separator must be enabled; none of the menus checked here has a
    // greyed entry.
    EXPECT_FALSE(state & (MF_GRAYED | MF_DISABLED));
    EXPECT_EQ((state & MF_CHECKED) != 0, rows[i].checked);
    // A row id of -1 stands for a submenu; GetMenuItemID would not give a command id for such an
    // entry, so only the submenu handle is checked.
    if (rows[i].id == -1) {
      EXPECT_NE(GetSubMenu(menu, int(i)), nullptr);
    } else {
      EXPECT_EQ(GetMenuItemID(menu, int(i)), UINT(rows[i].id));
    }
  }
}

// Clicks on an image for a running picking tool, one at a time: the next is
// posted only when the tool has taken the previous one (vnx_clicked clear).
// Posted messages always come before WM_TIMER, so a click is handled before
// the next tick can look.
struct ClickScript {
  // Window that receives the posted clicks, in its client coordinates.
  HWND window = nullptr;
  std::vector<POINT> clicks;
  // Index of the next click to post; after the command it equals the number of clicks handed out.
  size_t next = 0;
};
// A timer procedure gets no pointer from its caller, so the script lives in a global that
// CommandWithClicks fills before the timer starts.
ClickScript g_script;

// Posts at most one click per tick. A click is posted only while the tool is waiting (vnx_picking
// 1) and has consumed the previous click (vnx_clicked 0). Ticks after the last click do nothing.
void CALLBACK ClickTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_script.next >= g_script.clicks.size()) return;
  if (vnx_picking.load() != 1 || vnx_clicked.load() != 0) return;
  // next is advanced when the click is posted, not when it is handled, so the check after the
  // command counts posted clicks.
  const POINT p = g_script.clicks[g_script.next++];
  PostMessageW(g_script.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

// Sends a command with clicks ready for the pick it starts.
void CommandWithClicks(HWND window, int id, std::vector<POINT> clicks) {
  // The script is replaced before the timer starts, so a tick can never see clicks left from an
  // earlier command.
  g_script = ClickScript{window, std::move(clicks), 0};
  // SendMessageW returns only after the command has finished, so the clicks must come from timer
  // ticks dispatched while the pick runs its own loop. A thread timer with no window serves that
  // purpose.
  const UINT_PTR timer = SetTimer(nullptr, 0, 5, ClickTick);
  SendMessageW(window, WM_COMMAND, WPARAM(id), 0);
  KillTimer(nullptr, timer);
  // Fewer taken clicks mean the pick ended, or was never started, before the script ran out.
  EXPECT_EQ(g_script.next, g_script.clicks.size()) << "every click taken";
}

// What a shown popup menu held, read from inside its modal loop.
struct SeenMenu {
  // Number of ticks that found a visible popup menu; 0 means no menu opened.
  int shown = 0;
  // Stays -1 when the popup gave no menu handle.
  int count = -1;
  std::string first;
};
SeenMenu g_seen;

// "#32768" is the system class of popup menus, and MN_GETHMENU returns the menu shown in that
// popup. EndMenu closes the popup, so the handler's modal menu loop returns and one menu is
// counted once.
void CALLBACK MenuTick(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  if (!popup || !IsWindowVisible(popup)) return;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  g_seen.shown++;
  if (menu) {
    g_seen.count = GetMenuItemCount(menu);
    g_seen.first = ItemText(menu, 0);
  }
  EndMenu();
}

// Returns what the popup held after posting a button message at client point (5, 5). A copy of
// g_seen is returned, so later calls do not change earlier results.
SeenMenu MenuAfter(HWND window, UINT message, WPARAM wp) {
  g_seen = SeenMenu{};
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, MenuTick);
  // The message is posted, not sent, so its handler and any popup run inside PumpFor, where the 20
  // ms timer can also fire. In 150 ms the timer gets several chances to find the menu.
  PostMessageW(window, message, wp, MAKELPARAM(5, 5));
  PumpFor(150);
  KillTimer(nullptr, timer);
  return g_seen;
}

class ImageMenus : public testing::Test {
 protected:
  // Each test starts with no images and with no line input marked busy. A busy input keeps menus
  // from opening, as ButtonsShowTheRightMenu shows.
  void SetUp() override {
    VnxTestInit();
    DestroyAll();
    vnx_input_busy.store(0);
  }
  void TearDown() override { DestroyAll(); }
  // Walks all 256 image numbers and destroys those in use, then pumps the messages still pending
  // before the next test.
  static void DestroyAll() {
    for (unsigned n = 0; n < 256; n++)
      if (vnx_images[n].in_use) VNX_DestroyImage(n);
    PumpMessages();
  }
  // ASSERT in a helper only returns from the helper, so callers wrap Make in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  static void Make(unsigned n, int w, int h, int bits, int zoom = 100) {
    ASSERT_EQ(CreateImage(n, "m", 0, 0, w, h, bits, zoom), 0) << w << "x" << h;
  }
  // GdiFlush lets pending GDI drawing reach the DIB memory before it is read. 8-bit rows are
  // ImageStride8(width) bytes apart, so (2, 1) of a 3-wide image is byte 1 * 4 + 2 = 6. 32-bit
  // pixels are masked to 0xRRGGBB.
  static uint32_t At(unsigned n, int x, int y) {
    GdiFlush();
    const ImageRecord& r = vnx_images[n];
    if (r.bits == 8) return vnx_pixels8[n][y * ImageStride8(r.width) + x];
    return vnx_pixels32[n][y * r.width + x] & 0xFFFFFF;
  }
  static HWND WindowOf(unsigned n) { return vnx_images[n].window; }
};

TEST_F(ImageMenus, ImageMenuOfA32BitImageAtZoom200) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 400, 200, 32, 200));
  ASSERT_EQ(vnx_images[0].zoom, 200);
  HMENU menu = BuildImageMenu(WindowOf(0));
  ExpectMenu(menu, {{"Cut\tCtrl+X", 1011, false},
                    {"Copy\tCtrl+C", 1012, false},
                    {"Paste\tCtrl+V", 1013, false},
                    {nullptr, 0, false},
                    {"&Load image file", 1004, false},
                    {"&Save as", 1010, false},
                    {nullptr, 0, false},
                    {"Zoom: 50%", 1007, false},
                    {"Zoom:100%\tCtrl+0", 1008, false},
                    {"Zoom:200%", 1009, true},
                    {"&Zoom...", 1046, false},
                    {nullptr, 0, false},
                    {"&Resize...", 1047, false},
                    {"&Destroy\tCtrl+Q", 1005, false}});
  // Each built menu is destroyed here because BuildImageMenu hands a new menu to the caller.
  DestroyMenu(menu);
  // The check follows the zoom at the moment the menu is built.
  ASSERT_EQ(SetImageZoom(0, 50), 0);
  ASSERT_EQ(vnx_images[0].zoom, 50);
  menu = BuildImageMenu(WindowOf(0));
  EXPECT_TRUE(GetMenuState(menu, 7, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, 9, MF_BYPOSITION) & MF_CHECKED);
  DestroyMenu(menu);
}

TEST_F(ImageMenus, ToolMenuItemByItem) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 32, 200));
  // The tool menu is built for an image number, not for a window, unlike BuildImageMenu.
  HMENU menu = BuildImageToolMenu(0);
  ExpectMenu(menu, {{"Process...", -1, false},
                    {nullptr, 0, false},
                    {"Information...", -1, false},
                    {nullptr, 0, false},
                    {"Test Pattern...", -1, false},
                    {nullptr, 0, false},
                    {"Clipping\tCtrl+R", 1019, false},
                    {nullptr, 0, false},
                    {"Color...", -1, false},
                    {"Draw Line...", -1, false},
                    {"Draw Box...", -1, false},
                    {"Draw Circle...", -1, false},
                    {"TrueType...", -1, false},
                    {"Draw Text", 1042, false},
                    {"Paint", 1043, false}});
  {
    SCOPED_TRACE("Process");
    ExpectMenu(GetSubMenu(menu, 0), {{"Invert", 1058, false},
                                     {nullptr, 0, false},
                                     {"R. Rotate", 1061, false},
                                     {"L. Rotate", 1062, false},
                                     {nullptr, 0, false},
                                     {"Horz. Flip", 1059, false},
                                     {"Vert. Flip", 1060, false},
                                     {nullptr, 0, false},
                                     {"Size 50.0%", 1063, false},
                                     {"Size 70.7%", 1064, false},
                                     {"Size 141.4%", 1065, false},
                                     {"Size 200.0%", 1066, false}});
  }
  {
    SCOPED_TRACE("Information, 32-bit");
    ExpectMenu(GetSubMenu(menu, 2), {{"Pixel", 1015, false},
                                     {"Line(RGB)", 1016, false},
                                     {"Line(HSV)", 1017, false},
                                     {"Line(YCrCb)", 1018, false},
                                     {"Line(CrCb)", 1021, false},
                                     {nullptr, 0, false},
                                     {"Area(CrCb)", 1022, false}});
  }
  {
    SCOPED_TRACE("Test Pattern");
    ExpectMenu(GetSubMenu(menu, 4), {{"RGB", 1053, false},
                                     {"HSV", 1054, false},
                                     {"YCrCb", 1055, false},
                                     {"Yuv", 1067, false},
                                     {"YIQ", 1068, false},
                                     {"Grey", 1071, false}});
  }
  // Pairs each remaining submenu's position in the tool menu with its expected rows.
  struct Sub {
    int position;
    std::vector<MenuRow> rows;
  } subs[] = {
      {8, {{"Change", 1031, false}, {"Pick", 1052, false}}},
      {9, {{"Normal", 1032, false}, {"Horz.", 1034, false}, {"Vert.", 1035, false}}},
      {10, {{"Normal", 1036, false}, {"Fill", 1037, false}, {"Fill XOR", 1038, false}}},
      {11, {{"Normal", 1039, false}, {"Fill", 1040, false}, {"Fill XOR", 1041, false}}},
      {12, {{"Draw", 1048, false}, {"Font Change", 1049, false}}},
  };
  for (const auto& s : subs) {
    SCOPED_TRACE(testing::Message() << "submenu at " << s.position);
    ExpectMenu(GetSubMenu(menu, s.position), s.rows);
  }
  DestroyMenu(menu);
}

TEST_F(ImageMenus, InformationOfAn8BitImage) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 8));
  HMENU menu = BuildImageToolMenu(0);
  // An 8-bit image gets a two-entry Information submenu with a luminance line instead of the
  // colour-space lines. The top level still has 15 entries.
  ExpectMenu(GetSubMenu(menu, 2), {{"Pixel", 1015, false}, {"Line(Lumi)", 1070, false}});
  EXPECT_EQ(GetMenuItemCount(menu), 15);
  DestroyMenu(menu);
}

TEST_F(ImageMenus, ButtonsShowTheRightMenu) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 32));
  HWND w = WindowOf(0);
  // A right button alone opens the 14-entry image menu. With Ctrl held, or with the middle button
  // alone, the 15-entry tool menu opens.
  SeenMenu seen = MenuAfter(w, WM_RBUTTONDOWN, MK_RBUTTON);
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.count, 14);
  EXPECT_EQ(seen.first, "Cut\tCtrl+X");

  seen = MenuAfter(w, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL);
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.count, 15);
  EXPECT_EQ(seen.first, "Process...");

  seen = MenuAfter(w, WM_MBUTTONDOWN, MK_MBUTTON);  // no Ctrl needed
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.count, 15);

  // While a line input waits on the console, no menu opens.
  vnx_input_busy.store(1);
  // With vnx_input_busy set, neither button opens a menu, so shown stays 0.
  EXPECT_EQ(MenuAfter(w, WM_RBUTTONDOWN, MK_RBUTTON).shown, 0);
  EXPECT_EQ(MenuAfter(w, WM_MBUTTONDOWN, MK_MBUTTON).shown, 0);
  vnx_input_busy.store(0);
}

TEST_F(ImageMenus, XExitsThroughTheMainWindowWhileCtrlXCuts) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 32));
  GdiFlush();
  // The image is filled with a non-zero colour so that clearing by a cut can be seen.
  for (int i = 0; i < 200 * 100; i++) vnx_pixels32[0][i] = 0x123456;
  HWND w = WindowOf(0);
  ClearTestMainWindowMessages();
  // A plain X is handed on to the main window as exactly one WM_KEYDOWN and leaves the pixels
  // alone.
  PostMessageW(w, WM_KEYDOWN, 'X', 0);
  PumpFor(30);
  auto got = TestMainWindowMessages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(got[0].wparam, WPARAM('X'));
  EXPECT_EQ(At(0, 10, 10), 0x123456u);

  BYTE keys[256];
  GetKeyboardState(keys);
  // SetKeyboardState changes the key state this thread sees, so the handler finds Ctrl down
  // without real input. The state is put back afterwards so later tests do not see Ctrl held.
  keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  SetKeyboardState(keys);
  ClearTestMainWindowMessages();
  PostMessageW(w, WM_KEYDOWN, 'X', 0);
  PumpFor(50);
  keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
  SetKeyboardState(keys);
  // With Ctrl the key is handled as a cut: nothing reaches the main window and the pixel reads 0.
  EXPECT_TRUE(TestMainWindowMessages().empty());
  EXPECT_EQ(At(0, 10, 10), 0u) << "cut: copied to the clipboard, then cleared";
}

TEST_F(ImageMenus, ProcessCommands) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 32));
  ASSERT_NO_FATAL_FAILURE(Make(1, 120, 80, 32));
  HWND w = WindowOf(0);
  GdiFlush();
  // Each byte of 0x102030 inverts to 255 minus its value: 0x10 becomes 0xEF, 0x20 becomes 0xDF and
  // 0x30 becomes 0xCF. The pixel is then followed through the flips to (199, 0) and (199, 99).
  vnx_pixels32[0][0] = 0x102030;

  SendMessageW(w, WM_COMMAND, IDM_IW_INVERT, 0);
  EXPECT_EQ(At(0, 0, 0), 0xEFDFCFu);
  SendMessageW(w, WM_COMMAND, IDM_IW_FLIP_HORZ, 0);
  EXPECT_EQ(At(0, 199, 0), 0xEFDFCFu);
  SendMessageW(w, WM_COMMAND, IDM_IW_FLIP_VERT, 0);
  EXPECT_EQ(At(0, 199, 99), 0xEFDFCFu);
  // Make(1) left image 1 current, and Invert and the flips do not select image 0.
  EXPECT_EQ(vnx_current_image, 1u) << "flips and Invert work by number";

  // Rotation selects image 0 and swaps its size to 100 x 200.
  SendMessageW(w, WM_COMMAND, IDM_IW_ROTATE_RIGHT, 0);
  EXPECT_EQ(vnx_current_image, 0u);
  EXPECT_EQ(vnx_images[0].width, 100);
  EXPECT_EQ(vnx_images[0].height, 200);
  // Old (199, 99) is new (h - 1 - 99, 199) = (0, 199).
  EXPECT_EQ(At(0, 0, 199), 0xEFDFCFu);
  // The window handle is read again before the next command, since rotation changed the image's
  // size.
  w = WindowOf(0);
  SendMessageW(w, WM_COMMAND, IDM_IW_ROTATE_LEFT, 0);
  EXPECT_EQ(vnx_images[0].width, 200);
  EXPECT_EQ(At(0, 199, 99), 0xEFDFCFu);

  // Each step resizes the image as it stands. 200 * 0.5 = 100, then 100 * 2 = 200, then 200 *
  // 0.707 gives 141, then 141 * 1.414 = 199.4 gives 199. The widths are truncated.
  const struct {
    int id;
    int width;
  } sizes[] = {{IDM_IW_SIZE_50, 100}, {IDM_IW_SIZE_200, 200}, {IDM_IW_SIZE_70, 141}, {IDM_IW_SIZE_141, 199}};
  for (const auto& s : sizes) {
    VNX_SelectImage(1);
    SendMessageW(WindowOf(0), WM_COMMAND, WPARAM(s.id), 0);
    EXPECT_EQ(vnx_images[0].width, s.width) << s.id;
    EXPECT_EQ(vnx_current_image, 0u);
  }
}

TEST_F(ImageMenus, TestPatternCommandsSelectTheImage) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 256, 256, 32));
  ASSERT_NO_FATAL_FAILURE(Make(1, 120, 80, 32));
  const struct {
    int id;
    int x, y;
    uint32_t colour;
  } cases[] = {{IDM_IW_TEST_RGB, 0, 0, 0x0000FF},     {IDM_IW_TEST_HSV, 0, 0, 0xFFFFFF},
               {IDM_IW_TEST_YCRCB, 255, 128, 0xFFEEFF}, {IDM_IW_TEST_YUV, 128, 128, 0},
               {IDM_IW_TEST_YIQ, 128, 128, 0},          {IDM_IW_TEST_GREY, 255, 255, 0x010101}};
  for (const auto& c : cases) {
    // Image 1 is selected before each command, so the check on vnx_current_image proves that the
    // command itself selects image 0.
    VNX_SelectImage(1);
    SendMessageW(WindowOf(0), WM_COMMAND, WPARAM(c.id), 0);
    EXPECT_EQ(vnx_current_image, 0u) << c.id;
    EXPECT_EQ(At(0, c.x, c.y), c.colour) << c.id;
  }
}

TEST_F(ImageMenus, ClippingAnEightBitImage) {
  // Wide enough to stay at zoom 100, so clicks land on the same pixels.
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 48, 8));
  ASSERT_NO_FATAL_FAILURE(Make(1, 200, 48, 32));
  ASSERT_EQ(vnx_images[0].zoom, 100);
  GdiFlush();
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 200; x++) vnx_pixels8[0][y * 200 + x] = uint8_t(x + y * 3);
  RGBQUAD table[256];
  // Blue runs 0..255, so each index has its own entry and a table copied in the wrong order would
  // fail the comparison.
  for (int i = 0; i < 256; i++) table[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  VNX_SelectImage(0);
  ASSERT_EQ(VNX_SetColorTable(table, 256), 0);

  // Second corner given first: the tool sorts the corners.
  CommandWithClicks(WindowOf(0), IDM_IW_CLIPPING, {{19, 24}, {10, 20}});
  // Images 0 and 1 are in use, so the clipped area goes to number 2.
  ASSERT_EQ(vnx_images[2].in_use, 1u) << "lowest free number";
  EXPECT_EQ(vnx_current_image, 2u);
  // The corners (10, 20) and (19, 24) are both inclusive, giving 19 - 10 + 1 = 10 columns and 24 -
  // 20 + 1 = 5 rows.
  EXPECT_EQ(vnx_images[2].width, 10);
  EXPECT_EQ(vnx_images[2].height, 5);
  EXPECT_EQ(vnx_images[2].bits, 8u);
  EXPECT_STREQ(vnx_images[2].title, "(10,20)-(19,24)");
  EXPECT_GT(vnx_images[2].zoom, 100) << "raised to the smallest window";
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 10; x++) ASSERT_EQ(At(2, x, y), uint32_t(10 + x + (20 + y) * 3)) << x << "," << y;
  RGBQUAD copied[256];
  // VNX_GetColorTable reads the current image, which is now the clip.
  ASSERT_EQ(VNX_GetColorTable(copied), 0);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(copied[i].rgbBlue, table[i].rgbBlue) << i;
    ASSERT_EQ(copied[i].rgbGreen, table[i].rgbGreen) << i;
    ASSERT_EQ(copied[i].rgbRed, table[i].rgbRed) << i;
  }
}

TEST_F(ImageMenus, ClippingKeepsIndicesOfRepeatedColours) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 40, 30, 8));
  GdiFlush();
  for (int i = 0; i < 40; i++) vnx_pixels8[0][i] = uint8_t(i);
  // With every entry equal, a clip that looked colours up in the table could not tell the indices
  // apart. The check shows each index is carried over as is.
  RGBQUAD black[256] = {};  // every index looks the same
  VNX_SelectImage(0);
  VNX_SetColorTable(black, 256);
  const int clip = ClipImageRegion(0, 0, 0, 39, 0);
  ASSERT_EQ(clip, 1);
  for (int x = 0; x < 40; x++) EXPECT_EQ(At(1, x, 0), uint32_t(x));
  // A rectangle running past the image: the outside stays 0.
  const int past = ClipImageRegion(0, 35, 0, 44, 1);
  ASSERT_EQ(past, 2);
  EXPECT_EQ(At(2, 4, 0), 39u);
  EXPECT_EQ(At(2, 5, 0), 0u);
  // Number 7 holds no image, so the clip is refused with -1.
  EXPECT_EQ(ClipImageRegion(7, 0, 0, 1, 1), -1);
}

TEST_F(ImageMenus, LineViewThroughTheMenuBecomesImageThree) {
  for (unsigned n = 0; n < 3; n++) ASSERT_NO_FATAL_FAILURE(Make(n, 200, 100, 32));
  // Images 0..2 are in use, so the line view through row 42 of image 1 becomes image 3 and is
  // selected.
  CommandWithClicks(WindowOf(1), IDM_IW_LINE_RGB, {{30, 42}});
  ASSERT_EQ(vnx_images[3].in_use, 1u);
  EXPECT_STREQ(vnx_images[3].title, "RGB(Y=42)");
  EXPECT_EQ(vnx_images[3].width, 212);
  EXPECT_EQ(vnx_current_image, 3u);

  // The area view takes two clicks as its corners and becomes image 4, titled with both corners.
  CommandWithClicks(WindowOf(1), IDM_IW_AREA_CRCB, {{3, 4}, {9, 8}});
  ASSERT_EQ(vnx_images[4].in_use, 1u);
  EXPECT_STREQ(vnx_images[4].title, "CrCb(3,4)-(9,8)");

  // All 256 numbers taken: the view has nowhere to go.
  for (unsigned n = 5; n < 256; n++) vnx_images[n].in_use = 1;
  CommandWithClicks(WindowOf(1), IDM_IW_LINE_HSV, {{0, 7}});
  for (unsigned n = 5; n < 256; n++) vnx_images[n].in_use = 0;
  EXPECT_EQ(vnx_current_image, 1u) << "the picked image stays current";
}

TEST_F(ImageMenus, PixelThroughTheMenuPrintsToTheConsole) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 32));
  GdiFlush();
  vnx_pixels32[0][4 * 200 + 3] = 0x00FF0000;  // pure red at the clicked pixel
  // Text window 0 is opened only if it is not already open; it is closed again below.
  if (!vnx_text_windows[0].in_use) {
    ASSERT_EQ(VNX_OpenTextWindow(0, -1, -1, -1, -1), 0);
  }
  VNX_SelectTextWindow(0);
  ASSERT_EQ(VNX_StartLog(0), 0);
  CommandWithClicks(WindowOf(0), IDM_IW_PIXEL, {{3, 4}});
  EXPECT_EQ(vnx_current_image, 0u);
  // What reached the console, read back from its log.
  FILE* log = vnx_text_windows[0].log_file;
  ASSERT_NE(log, nullptr);
  fflush(log);
  fseek(log, 0, SEEK_SET);
  std::string printed;
  for (int c; (c = fgetc(log)) != EOF;) printed += char(c);
  VNX_CloseTextWindow(0);
  PumpMessages();
  EXPECT_EQ(printed,
            "(X,Y)=(3,4)\n"
            "(R,G,B)=(255,0,0)\n"
            "(H,S,V)=(0,255,255)\n"
            "(Y,Cr,Cb)=(76,128,-42)\n"
            "(Y,u,v)=(76,-36,157)\n"
            "(Y,I,Q)=(76,152,53)\n\n");
}

// The colour dialog: closed with OK at once, it hands back the colour it
// started from, and the custom colours stay in the library's array.
HWND g_dialog_owner;
// Counts the OK commands posted, one for each dialog found.
int g_dialogs_closed;
// "#32770" is the system dialog class. Only a visible dialog owned by the image window is
// answered, and only one dialog per tick is closed.
void CALLBACK CloseColourDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
    if (GetWindow(dialog, GW_OWNER) == g_dialog_owner && IsWindowVisible(dialog)) {
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      g_dialogs_closed++;
      return;
    }
  }
}

TEST_F(ImageMenus, ColourChangeKeepsCustomColours) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 32));
  g_dialog_owner = WindowOf(0);
  g_dialogs_closed = 0;
  // vnx_tc and vnx_tttc start at 0, so the checks below show the dialog's result was written to
  // both along with vnx_color.
  vnx_color = 0x123456;
  vnx_tc = 0;
  vnx_tttc = 0;
  vnx_custom_colours[3] = RGB(9, 8, 7);
  // The dialog runs inside SendMessageW, so it is closed from timer ticks dispatched by its own
  // loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseColourDialog);
  SendMessageW(WindowOf(0), WM_COMMAND, IDM_IW_COLOUR_CHANGE, 0);
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_dialogs_closed, 1);
  EXPECT_EQ(vnx_color, 0x123456u);
  EXPECT_EQ(vnx_tc, 0x123456u);
  EXPECT_EQ(vnx_tttc, 0x123456u);
  EXPECT_EQ(vnx_custom_colours[3], RGB(9, 8, 7));
}

TEST_F(ImageMenus, CommandsOnAWindowWithoutImage) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 200, 100, 32));
  HWND w = WindowOf(0);
  // in_use is cleared while the window stays, so each command and the menu meet a window whose
  // image is not in use.
  vnx_images[0].in_use = 0;  // as during a zoom change
  for (int id : {int(IDM_IW_INVERT), int(IDM_IW_ROTATE_RIGHT), int(IDM_IW_SIZE_50), int(IDM_IW_TEST_RGB), int(IDM_IW_CLIPPING),
                 int(IDM_IW_LINE_RGB)})
    SendMessageW(w, WM_COMMAND, WPARAM(id), 0);
  EXPECT_EQ(MenuAfter(w, WM_RBUTTONDOWN, MK_RBUTTON).shown, 0);
  vnx_images[0].in_use = 1;
  // Width 200 and pixel 0 unchanged show that no command touched the image, and no menu opened.
  EXPECT_EQ(vnx_images[0].width, 200);
  EXPECT_EQ(At(0, 0, 0), 0u);
}

}  // namespace
