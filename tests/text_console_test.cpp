// The console's menu, log files, command prompt and window report, on real
// windows, files and the clipboard.
#include "support/test_runtime.h"

#include "boxes/boxes.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "text/text_private.h"
#include "text/line_input_seam.h"
#include "text/text_window.h"
#include "text_test_util.h"
#include "workbench/workbench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace {

const int kScratch = 250;  // a window to print reference lines into

// Reads CF_TEXT off the clipboard, answering "<busy>" when it cannot be opened; strnlen bounded by
// the block's size stops a text without a terminator from being read past its end.
std::string ClipboardText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return "<busy>";
  HANDLE h = GetClipboardData(CF_TEXT);
  if (h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (p) out.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// Replaces the clipboard with `text`, terminator included, so a test can tell whether a later copy
// changed it; once SetClipboardData takes the block, the system owns it.
void PutClipboard(const char* text) {
  OpenClipboard(VNXMAINWINDOW);
  EmptyClipboard();
  size_t n = strlen(text) + 1;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(g), text, n);
  GlobalUnlock(g);
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
}

// Reads the whole file in binary mode so CRLF pairs come back unchanged; "<missing>" when it will
// not open.
std::string FileBytes(const std::wstring& path) {
  std::string out;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return "<missing>";
  int c;
  while ((c = fgetc(f)) != EOF) out += char(c);
  fclose(f);
  return out;
}

// Log files of window `number` in the log folder.
std::vector<std::wstring> LogFiles(int number) {
  // Instance and window number are printed back to back with no separator, then any suffix ending
  // in .LOG.
  wchar_t pattern[400];
  swprintf(pattern, 400, L"%lsVORNIX%d%d-*.LOG", vnx_log_folder, vnx_instance, number);
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do found.push_back(std::wstring(vnx_log_folder) + data.cFileName);
  while (FindNextFileW(h, &data));
  FindClose(h);
  return found;
}

// Clears earlier logs so a test that counts files for the window sees only its own.
void RemoveLogFiles(int number) {
  for (const std::wstring& f : LogFiles(number)) DeleteFileW(f.c_str());
}

class TextConsoleTest : public ::testing::Test {
 protected:
  // Each test starts with no recorded main-window messages and an empty typed ring, so queued
  // answers and messages cannot leak from one test into the next.
  void SetUp() override {
    VnxTestInit();
    ClearTestMainWindowMessages();
    ClearTypedRing();
  }
  void TearDown() override {
    // Closing every log and clearing the input-busy flag keeps a test that fails midway from
    // leaving open files or a busy state behind.
    VNX_CloseAllLogs();
    vnx_input_busy.store(0);
    PumpFor(5);
  }
  const TextWindowRecord& R(int n) { return vnx_text_windows[n]; }

  // True when line `line` of window `n` shows exactly what printing `text`
  // from the left edge shows, white on black, and nothing else.
  bool LineShows(int n, int line, const char* text) {
    int current = vnx_current_text_window;
    if (!FreshTextWindow(kScratch, R(n).width, R(n).height)) return false;
    VNX_Printf("%s", text);
    vnx_current_text_window = current;
    Pixels mine = CaptureTextBitmap(n), reference = CaptureTextBitmap(kScratch);
    int lh = R(n).line_height;
    for (int y = 0; y < lh; y++)
      if (!mine.RowEquals(line * lh + y, reference, y)) return false;
    return true;
  }
  // The line the cursor is on, counted from 0 in whole line heights.
  int Line(int n) { return R(n).cursor_y / R(n).line_height; }
};

// ---- window report -----------------------------------------------------------------------------

// True when `pixel` is `colour` at some brightness above a third.
bool Tinted(uint32_t pixel, uint32_t colour) {
  // Scales the wanted colour to the pixel's brightest channel: for colour 0x0080FF and a pixel
  // whose top channel is 0xC0, the wanted channels are 0x00, 0x60 and 0xC0, each allowed 4 off;
  // 0x55 is a third of 255.
  int top = 0, ctop = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    top = std::max(top, int((pixel >> shift) & 0xFF));
    ctop = std::max(ctop, int((colour >> shift) & 0xFF));
  }
  // Too dark to judge, or a black colour that would mean dividing by zero.
  if (top < 0x55 || ctop == 0) return false;
  for (int shift = 0; shift < 24; shift += 8) {
    int want = int((colour >> shift) & 0xFF) * top / ctop;
    if (std::abs(int((pixel >> shift) & 0xFF) - want) > 4) return false;
  }
  return true;
}

// Puts CRLF after every line, including the last, as the report's clipboard text ends its lines.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class WindowReportTest : public TextConsoleTest {
 protected:
  // The report lists every open text window, so all but window 0 and the scratch window are
  // closed, and a window 0 away from the work area's corner is closed too.
  void SetUp() override {
    TextConsoleTest::SetUp();
    // Only window 0, at the work area's corner.
    for (int n = 1; n < 256; n++)
      if (n != kScratch && vnx_text_windows[n].in_use) VNX_CloseTextWindow(n);
    if (R(0).in_use) {
      RECT work, r;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      GetWindowRect(R(0).window, &r);
      if (r.left != work.left || r.top != work.top) VNX_CloseTextWindow(0);
    }
    ASSERT_TRUE(FreshTextWindow(0, 400, 300));
    // The scratch window is closed after window 0 is ready, so the report never lists it.
    if (R(kScratch).in_use) VNX_CloseTextWindow(kScratch);
  }
};

TEST_F(WindowReportTest, OneImageAndOneTextWindowGiveSevenLines) {
  ASSERT_EQ(VNX_CreateImage(0, "000", 0, 0, 640, 480, 100), 0);
  PutClipboard("old");
  PrintWindowReport(0);
  const ImageRecord& image = vnx_images[0];
  // The expected source line follows the image's size-limit mode: the FL variant when the mode is
  // off.
  std::string create = image.size_limit_mode ? "\tVNX_CreateImage(0,\"000\",0,0,640,480,100);"
                                             : "\tVNX_CreateImageFL(0,\"000\",0,0,640,480,100);";
  EXPECT_EQ(ClipboardText(), Crlf({"\t// VORNIX --- Automatic Source Generator", "\t// [Image Window]", create,
                                   "\t// [Text Window]", "\tVNX_OpenTextWindow(0,0,0,400,300);",
                                   "\t// [Main Window]", "\tVNX_SetForeground(VNXMAINWINDOW);"}));
  // The report: header, image section (2), text section (2), footer, and the
  // confirmation wrapping over two lines.
  EXPECT_EQ(vnx_current_text_window, 0);
  // Each line holds the window's character columns halved; with a char_width of 8, 400 / 8 = 50
  // columns give 25 characters, so 29 need (29 + 24) / 25 = 2 lines.
  const int per_line = (400 / R(0).char_width) / 2;  // the confirmation's 29 two-cell characters
  const int confirmation_lines = (29 + per_line - 1) / per_line;
  EXPECT_EQ(Line(0), 6 + confirmation_lines);
  Pixels p = CaptureTextBitmap(0);
  int lh = R(0).line_height;
  // Glyphs may be smoothed: a pixel of the colour at any brightness counts.
  auto has = [&](int line, uint32_t colour) {
    // Scans every pixel of the line's rows, so one tinted pixel anywhere on the line is enough.
    for (int y = line * lh; y < (line + 1) * lh; y++)
      for (int x = 0; x < p.width; x++)
        if (Tinted(p.At(x, y), colour)) return true;
    return false;
  };
  EXPECT_TRUE(has(0, 0xFFFF00));  // yellow header
  EXPECT_TRUE(has(1, 0x00FF00));  // green section
  EXPECT_TRUE(has(2, 0x0080FF));  // bits in light blue
  EXPECT_TRUE(has(2, 0xFF00FF));  // size-limit mode in magenta
  EXPECT_TRUE(has(3, 0x00FF00));
  EXPECT_TRUE(has(5, 0xFFFF00));  // footer
  EXPECT_TRUE(has(6, 0x000080));  // navy behind the confirmation
  EXPECT_TRUE(has(6, 0xFFFF00));
  EXPECT_TRUE(LineShows(0, 4, " 0 X:0 Y:0 W:400 H:300"));
  // The colours are back to white on black.
  EXPECT_EQ(R(0).text_colour, 0xFFFFFF);
  EXPECT_EQ(R(0).background_colour, 0);
  EXPECT_EQ(VNX_DestroyImage(0), 0);
}

TEST_F(WindowReportTest, NoImageNoSectionAndAMovedMainWindowIsPlaced) {
  // With no image there are four report lines before the confirmation, and before vnx_main_x is
  // changed no VNX_PlaceMain line appears.
  PrintWindowReport(0);
  std::string source = ClipboardText();
  EXPECT_EQ(source.find("[Image Window]"), std::string::npos);
  EXPECT_EQ(source.find("VNX_PlaceMain"), std::string::npos);
  const int per_line = (400 / R(0).char_width) / 2;
  EXPECT_EQ(Line(0), 4 + (29 + per_line - 1) / per_line);

  // The stand-in main window is not where the main window came to rest.
  RECT main;
  GetWindowRect(VNXMAINWINDOW, &main);
  int saved = vnx_main_x;
  // Offsetting the recorded x by 7 makes it differ from the window, so the report must add
  // VNX_PlaceMain with the window's real left and top.
  vnx_main_x = main.left + 7;
  ASSERT_TRUE(FreshTextWindow(0, 400, 300));
  PrintWindowReport(0);
  // Restored right after the report so later tests see the recorded position unchanged.
  vnx_main_x = saved;
  char place[64];
  snprintf(place, sizeof place, "\tVNX_PlaceMain(%d,%d);\r\n\tVNX_SetForeground(VNXMAINWINDOW);\r\n",
           int(main.left), int(main.top));
  source = ClipboardText();
  EXPECT_NE(source.find(std::string("\t// [Main Window]\r\n") + place), std::string::npos) << source;
  char at[64];
  snprintf(at, sizeof at, " X:%d Y:%d", int(main.left), int(main.top));
  EXPECT_TRUE(LineShows(0, 4, at));
}

TEST_F(WindowReportTest, BoxesEightBitImagesAndTitlesInTheSource) {
  ASSERT_EQ(VNX_CreateImage8(3, "eight", 0, 0, 64, 32, 100), 0);
  // With size-limit mode off the create call takes its FL form, and the expected line carries the
  // image's own zoom.
  vnx_images[3].size_limit_mode = 0;
  char create8[96];
  snprintf(create8, sizeof create8, "\tVNX_CreateImage8FL(3,\"eight\",0,0,64,32,%d);\r\n", int(vnx_images[3].zoom));
  VNX_OpenButtonBox(0, 0, 2, 1);
  ASSERT_NE(vnx_button_box, nullptr);
  // The line break in this title must come out escaped as \n in the source, and the quotes in the
  // input title as \".
  VNX_SetButtonBoxTitle(0, "Gamma\nOn");
  VNX_OpenInputBox(0, 0, 2);
  ASSERT_NE(vnx_input_box, nullptr);
  VNX_SetInputBoxTitle(1, "Exponent \"g\"");
  PrintWindowReport(0);
  std::string source = ClipboardText();
  EXPECT_NE(source.find(create8), std::string::npos) << source;
  // The second button, never titled, is listed with the title "1".
  EXPECT_NE(source.find("\tVNX_SetButtonBoxTitle(0,\"Gamma\\nOn\");\r\n\tVNX_SetButtonBoxTitle(1,\"1\");\r\n"),
            std::string::npos)
      << source;
  RECT client;
  GetClientRect(vnx_button_box, &client);
  char resize[64];
  // The resize call carries the button box's client width and height.
  snprintf(resize, sizeof resize, "\tVNX_ResizeButtonBox(%d,%d);\r\n", int(client.right), int(client.bottom));
  EXPECT_NE(source.find(std::string("\tVNX_OpenButtonBox(0,0,2,1);\r\n") + resize), std::string::npos) << source;
  char input[160];
  snprintf(input, sizeof input,
           "\t// [Input Box]\r\n\tVNX_OpenInputBox(0,0,2);\r\n\tVNX_ResizeInputBox(%d,%d);\r\n"
           "\tVNX_SetInputBoxTitle(0,\"Item 0\");\r\n\tVNX_SetInputBoxTitle(1,\"Exponent \\\"g\\\"\");\r\n",
           vnx_label_width, vnx_edit_width);
  EXPECT_NE(source.find(input), std::string::npos) << source;
  // Sections in order: images, text windows, input box, button box, main window.
  size_t order[] = {source.find("[Image Window]"), source.find("[Text Window]"), source.find("[Input Box]"),
                    source.find("[Button Box]"), source.find("[Main Window]")};
  for (int i = 0; i < 4; i++) EXPECT_LT(order[i], order[i + 1]);
  // Closes what this test opened so later report tests see no boxes and no image 3.
  VNX_CloseButtonBox();
  VNX_CloseInputBox();
  VNX_DestroyImage(3);
}

TEST_F(WindowReportTest, CtrlWOnTheWindowPrintsTheReport) {
  // Ctrl must be down in the keyboard state while the window handles the key, so it is released
  // only after pumping.
  SetCtrlState(true);
  PostMessageW(R(0).window, WM_KEYDOWN, 'W', 0);
  PumpFor(20);
  SetCtrlState(false);
  const int per_line = (400 / R(0).char_width) / 2;
  const int lines = 4 + (29 + per_line - 1) / per_line;
  // The report may still be printing after the first pump, so this waits up to the default timeout
  // for the cursor to reach the expected line.
  ASSERT_TRUE(PumpUntil([&] { return Line(0) >= lines; })) << Line(0);
  EXPECT_NE(ClipboardText().find("\tVNX_OpenTextWindow(0,0,0,400,300);\r\n"), std::string::npos);
}

// ---- menu ---------------------------------------------------------------------------------

std::string MenuText(HMENU m, int position) {
  // The item's text by position, converted to UTF-8; an item without text leaves the buffer empty.
  wchar_t text[128] = L"";
  GetMenuStringW(m, UINT(position), text, 128, MF_BYPOSITION);
  char out[256];
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}
bool Checked(HMENU m, int position) { return (GetMenuState(m, UINT(position), MF_BYPOSITION) & MF_CHECKED) != 0; }

TEST_F(TextConsoleTest, MenuItemsAndCheckMarksFollowTheState) {
  ASSERT_TRUE(FreshTextWindow(3, 300, 200));
  ASSERT_TRUE(FreshTextWindow(4, 300, 200));
  RemoveLogFiles(3);
  VNX_SelectTextWindow(3);
  HMENU m = BuildTextWindowMenu(3);
  // Eleven entries: the seven commands checked below, the copy item at 6 and separators at 3, 7
  // and 9.
  ASSERT_EQ(GetMenuItemCount(m), 11);
  const struct {
    int position;
    int id;
    const char* text;
  } items[] = {
      {0, 1069, "&Select\tCtrl+S"}, {1, 1045, "&Window Info.\tCtrl+W"}, {2, 1029, "Command"},
      {4, 1024, "Start Log"},       {5, 1025, "Stop Log"},              {8, 1020, "&About VORNIX\tCtrl+A"},
      {10, 1006, "&Destroy\tCtrl+Q"},
  };
  for (const auto& i : items) {
    EXPECT_EQ(int(GetMenuItemID(m, i.position)), i.id) << i.position;
    EXPECT_EQ(MenuText(m, i.position), i.text) << i.position;
    // Every listed item is enabled, neither greyed nor disabled.
    EXPECT_EQ(GetMenuState(m, UINT(i.position), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), 0u);
  }
  char copy[64];
  // The copy item names the window's log by instance and window number, here window 3.
  snprintf(copy, sizeof copy, "&Copy VORNIX%d3.LOG\tCtrl+C", vnx_instance);
  EXPECT_EQ(MenuText(m, 6), copy);
  EXPECT_EQ(int(GetMenuItemID(m, 6)), 1030);
  for (int sep : {3, 7, 9}) EXPECT_TRUE(GetMenuState(m, UINT(sep), MF_BYPOSITION) & MF_SEPARATOR) << sep;
  // Select is checked only for the current window, which VNX_SelectTextWindow made 3.
  EXPECT_TRUE(Checked(m, 0));
  EXPECT_FALSE(Checked(m, 4));
  EXPECT_FALSE(Checked(m, 5));
  DestroyMenu(m);

  m = BuildTextWindowMenu(4);  // not current
  EXPECT_FALSE(Checked(m, 0));
  DestroyMenu(m);

  // Start Log is checked while logging and Stop Log once paused; before any log neither is.
  ASSERT_EQ(VNX_StartLog(3), 0);
  m = BuildTextWindowMenu(3);
  EXPECT_TRUE(Checked(m, 4));
  EXPECT_FALSE(Checked(m, 5));
  DestroyMenu(m);
  ASSERT_EQ(VNX_StopLog(3), 0);
  m = BuildTextWindowMenu(3);
  EXPECT_FALSE(Checked(m, 4));
  EXPECT_TRUE(Checked(m, 5));
  DestroyMenu(m);

  // The menu's commands reach the window that received them.
  PostMessageW(R(4).window, WM_COMMAND, IDM_TW_SELECT, 0);
  PumpFor(10);
  EXPECT_EQ(vnx_current_text_window, 4);
  // Posted commands must act on the window whose handle received them; log_state 1 is logging and
  // 2 paused, matching the check marks above.
  PostMessageW(R(3).window, WM_COMMAND, IDM_TW_START_LOG, 0);
  PumpFor(10);
  EXPECT_EQ(R(3).log_state, 1);
  PostMessageW(R(3).window, WM_COMMAND, IDM_TW_STOP_LOG, 0);
  PumpFor(10);
  EXPECT_EQ(R(3).log_state, 2);
}

// ---- logs ---------------------------------------------------------------------------------

TEST_F(TextConsoleTest, LogHoldsWhatWasPrintedWhileLogging) {
  ASSERT_TRUE(FreshTextWindow(5, 300, 200));
  RemoveLogFiles(5);
  ASSERT_EQ(VNX_StartLog(5), 0);
  VNX_Printf("first line\n");
  // Stopping pauses the log; a second stop answers 0 as well, and the second line, printed while
  // paused, never reaches the file.
  ASSERT_EQ(VNX_StopLog(5), 0);
  EXPECT_EQ(VNX_StopLog(5), 0);  // already paused
  VNX_Printf("second line\n");
  ASSERT_EQ(VNX_StartLog(5), 0);  // resumed: the same file
  VNX_Printf("third %s\n", "line");
  // A second start while logging answers 1 and opens no new file, which the file count confirms.
  EXPECT_EQ(VNX_StartLog(5), 1);  // already logging: no second file
  ASSERT_EQ(LogFiles(5).size(), 1u);
  // A typed line goes in with its line feed.
  AnswerWhenAsked(L"typed\r");
  char line[256];
  VNX_Input(line);
  EXPECT_STREQ(line, "typed");

  EXPECT_EQ(VNX_CopyLog(5), 0);
  // Printed line feeds come out as CRLF in the copied text.
  EXPECT_EQ(ClipboardText(), "first line\r\nthird line\r\ntyped\r\n");
  // Logging goes on after a copy, at the end.
  VNX_Printf("fourth\n");
  EXPECT_EQ(VNX_CopyLog(5), 0);
  EXPECT_EQ(ClipboardText(), "first line\r\nthird line\r\ntyped\r\nfourth\r\n");

  // The exit sequence's close puts everything on disk.
  std::wstring file = LogFiles(5)[0];
  // Closing sets log_state back to 0 and clears the file pointer, unlike a stop, which leaves
  // state 2.
  VNX_CloseAllLogs();
  EXPECT_EQ(R(5).log_state, 0);
  EXPECT_EQ(R(5).log_file, nullptr);
  EXPECT_EQ(FileBytes(file), "first line\r\nthird line\r\ntyped\r\nfourth\r\n");
  // Its name: VORNIX<instance><window>-<date>-<time>.LOG in the log folder.
  std::wstring name = file.substr(wcslen(vnx_log_folder));
  wchar_t prefix[32];
  swprintf(prefix, 32, L"VORNIX%d5-", vnx_instance);
  EXPECT_EQ(name.rfind(prefix, 0), 0u);
  EXPECT_EQ(name.size(), wcslen(prefix) + 8 + 1 + 6 + 4);  // yyyymmdd-hhmmss.LOG
}

TEST_F(TextConsoleTest, LogResultCodesAndCopyWithoutALog) {
  ASSERT_TRUE(FreshTextWindow(6, 300, 200));
  // Result codes: a window that is not open or out of range, such as 200 or -1, answers 3 on
  // start, 2 on stop and 4 on copy; an open window without a log answers 1 on stop and 2 on copy.
  EXPECT_EQ(VNX_StartLog(200), 3);
  EXPECT_EQ(VNX_StartLog(-1), 3);
  EXPECT_EQ(VNX_StopLog(200), 2);
  EXPECT_EQ(VNX_CopyLog(200), 4);
  EXPECT_EQ(VNX_StopLog(6), 1);
  PutClipboard("keep me");
  EXPECT_EQ(VNX_CopyLog(6), 2);
  // A copy that fails must leave the clipboard as it was.
  EXPECT_EQ(ClipboardText(), "keep me");
  // Ctrl+C on the window copies: with no log, nothing changes either.
  SetCtrlState(true);
  PostMessageW(R(6).window, WM_KEYDOWN, 'C', 0);
  PumpFor(20);
  SetCtrlState(false);
  EXPECT_EQ(ClipboardText(), "keep me");
}

TEST_F(TextConsoleTest, ALogThatCannotBeCreatedSaysSoAndStaysOff) {
  ASSERT_TRUE(FreshTextWindow(6, 300, 200));
  wchar_t saved[260];
  wcscpy(saved, vnx_log_folder);
  // A log folder that cannot exist makes file creation fail; the real folder is put back before
  // any check runs.
  wcscpy(vnx_log_folder, L"Z:\\no such folder\\at all\\");
  int result = -1;
  // The message box is caught so the test can check its caption and text.
  SeenBox box = WithMessageBox([&] { result = VNX_StartLog(6); });
  wcscpy(vnx_log_folder, saved);
  // Failure answers 2 and leaves the window with neither log state nor file.
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.text, "Can't create log file!");
  EXPECT_EQ(R(6).log_state, 0);
  EXPECT_EQ(R(6).log_file, nullptr);
}

TEST_F(TextConsoleTest, ClosingAWindowClosesItsLog) {
  ASSERT_EQ(VNX_OpenTextWindow(20, -1, -1, 200, 100), 0);
  RemoveLogFiles(20);
  ASSERT_EQ(VNX_StartLog(20), 0);
  VNX_Printf("kept\n");
  std::wstring file = LogFiles(20).at(0);
  // Closing the window must write the log out and close its file.
  EXPECT_EQ(VNX_CloseTextWindow(20), 0);
  EXPECT_EQ(FileBytes(file), "kept\r\n");
  EXPECT_TRUE(DeleteFileW(file.c_str()));  // no handle left open on it
  // Reopened, the number starts without a log.
  ASSERT_EQ(VNX_OpenTextWindow(20, -1, -1, 200, 100), 0);
  EXPECT_EQ(R(20).log_state, 0);
  // A stop answers 1, no log, so nothing carries over from the closed window.
  EXPECT_EQ(VNX_StopLog(20), 1);
}

// ---- command prompt --------------------------------------------------------------------------

TEST_F(TextConsoleTest, PromptRunsExactCommandsOnly) {
  ASSERT_TRUE(FreshTextWindow(8, 400, 300));
  // Commands must match exactly: a different case, an empty line, a leading or trailing space and
  // an unknown word are all refused with result 1.
  const char* invalid[] = {"Exit", "", " help", "help ", "colour"};
  for (const char* typed : invalid) {
    int line = Line(8);
    std::wstring answer;
    // Widens each ASCII character to build the typed answer; the carriage return ends the line.
    for (const char* p = typed; *p; p++) answer += wchar_t(*p);
    AnswerWhenAsked(answer + L"\r");
    EXPECT_EQ(VNX_CommandPrompt(), 1) << typed;
    // The prompt echoes the typed text after "Cmd>", and the refusal goes on the next line.
    EXPECT_TRUE(LineShows(8, line, (std::string("Cmd>") + typed).c_str())) << typed;
    EXPECT_TRUE(LineShows(8, line + 1, "Invalid command")) << typed;
  }
  // Refused commands post nothing to the main window.
  EXPECT_TRUE(TestMainWindowMessages().empty());

  int line = Line(8);
  AnswerWhenAsked(L"help\r");
  EXPECT_EQ(VNX_CommandPrompt(), 0);
  EXPECT_TRUE(LineShows(8, line + 1, "Command list:exit help start ver color"));

  // exit and start act by posting key-downs to the main window: Escape for exit, then 'S' for
  // start, in that order.
  AnswerWhenAsked(L"exit\r");
  EXPECT_EQ(VNX_CommandPrompt(), 0);
  AnswerWhenAsked(L"start\r");
  EXPECT_EQ(VNX_CommandPrompt(), 0);
  // Pumping lets the posted messages reach the main window's recorder.
  PumpFor(10);
  std::vector<RecordedMessage> got = TestMainWindowMessages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(got[0].wparam, WPARAM(VK_ESCAPE));
  EXPECT_EQ(got[1].wparam, WPARAM('S'));
}

TEST_F(TextConsoleTest, ColorPrintsTheDrawingColoursAndVerPrintsTheBanner) {
  ASSERT_TRUE(FreshTextWindow(8, 400, 300));
  // The drawing colours are globals, so they are saved and restored around the command.
  uint32_t saved[3] = {vnx_color, vnx_tttc, vnx_tc};
  vnx_color = 0xFF8000;
  vnx_tttc = 0x00ABCD;
  vnx_tc = 0x123456;
  int line = Line(8);
  AnswerWhenAsked(L"color\r");
  EXPECT_EQ(VNX_CommandPrompt(), 0);
  vnx_color = saved[0];
  vnx_tttc = saved[1];
  vnx_tc = saved[2];
  // vnx_color 0xFF8000 prints as the decimal channels 255, 128 and 0; the other two print as six
  // lowercase hex digits.
  const char* expected[] = {"Red  :255", "Green:128", "Blue :  0", "vnx_tttc=00abcd", "vnx_tc=123456"};
  for (int i = 0; i < 5; i++) EXPECT_TRUE(LineShows(8, line + 1 + i, expected[i])) << expected[i];
  // Five output lines after the prompt line leave the cursor six lines down.
  EXPECT_EQ(Line(8), line + 6);

  line = Line(8);
  AnswerWhenAsked(L"ver\r");
  EXPECT_EQ(VNX_CommandPrompt(), 0);
  PumpFor(20);  // the About command comes as a message
  EXPECT_TRUE(LineShows(8, line + 1, "VORNIX 7.6  2011/6/23"));

  // About (Ctrl+A) prints into the window that received it; the current stays.
  ASSERT_TRUE(FreshTextWindow(9, 400, 300));
  // Window 8 is made current so the test can show About printing into window 9 without changing
  // the current window or moving window 8's cursor.
  VNX_SelectTextWindow(8);
  line = Line(8);
  SetCtrlState(true);
  PostMessageW(R(9).window, WM_KEYDOWN, 'A', 0);
  PumpFor(20);
  SetCtrlState(false);
  EXPECT_TRUE(LineShows(9, 0, "VORNIX 7.6  2011/6/23"));
  EXPECT_EQ(Line(9), 1);
  EXPECT_EQ(Line(8), line);
  EXPECT_EQ(vnx_current_text_window, 8);
}

TEST_F(TextConsoleTest, SpaceMakesTheWindowCurrentAndPrompts) {
  ASSERT_TRUE(FreshTextWindow(9, 400, 300));
  ASSERT_TRUE(FreshTextWindow(8, 400, 300));
  EXPECT_EQ(vnx_current_text_window, 8);
  AnswerWhenAsked(L"help\r");
  PostMessageW(R(9).window, WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_TRUE(PumpUntil([&] { return Line(9) == 2; }));
  EXPECT_EQ(vnx_current_text_window, 9);
  EXPECT_TRUE(LineShows(9, 0, "Cmd>help"));
  EXPECT_TRUE(LineShows(9, 1, "Command list:exit help start ver color"));
  // Window 8, current before, received nothing.
  EXPECT_EQ(Line(8), 0);
  // The menu's Command prompts in the current console.
  AnswerWhenAsked(L"nope\r");
  PostMessageW(R(8).window, WM_COMMAND, IDM_TW_COMMAND, 0);
  ASSERT_TRUE(PumpUntil([&] { return Line(9) == 4; }));
  EXPECT_TRUE(LineShows(9, 3, "Invalid command"));
}

}  // namespace
