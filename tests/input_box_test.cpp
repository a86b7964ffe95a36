// The input box as a user meets it: real label and edit controls, typed into,
// tabbed through, resized from either side and renamed.
#include "boxes/boxes.h"
#include "boxes_test_support.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace boxes_test;

namespace {

// Each test starts with no box and widths of 80 and 70, which every expected pixel below is
// derived from. The box is closed in SetUp as well as TearDown so a box left open by an aborted
// test cannot carry its items or widths into the next one.
class InputBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VnxTestInit(); }
  void SetUp() override {
    VNX_CloseInputBox();
    vnx_label_width = 80;
    vnx_edit_width = 70;
  }
  void TearDown() override {
    VNX_CloseInputBox();
    // Lets the messages sent while the box is destroyed drain before the next test opens one.
    PumpFor(10);
  }
  // Characters are posted, not sent, so they pass through the queue as real keystrokes do; the
  // pump afterwards delivers them to the edit before the caller checks its text.
  static void Type(HWND edit, const char* text) {
    for (const char* p = text; *p; p++) PostMessageW(edit, WM_CHAR, WPARAM(*p), 1);
    PumpFor(20);
  }
  // The key-up lParam sets the previous-state and transition bits with a repeat count of 1,
  // matching what the system posts for a release.
  static void Key(HWND to, WPARAM key) {
    PostMessageW(to, WM_KEYDOWN, key, 1);
    PostMessageW(to, WM_KEYUP, key, 0xC0000001);
    PumpFor(20);
  }
  // What the system's sizing loop does for a drag: ask WM_SIZING about the
  // proposed rectangle, then apply what it left.
  static RECT Drag(int edge, int dleft, int dright, int dtop, int dbottom) {
    // WM_SIZING receives a pointer to the proposed rectangle, so the box's handler can rewrite it
    // in place; SetWindowPos then applies whatever the handler left, and that rectangle is
    // returned for the caller to compare.
    RECT r;
    GetWindowRect(vnx_input_box, &r);
    r.left += dleft;
    r.right += dright;
    r.top += dtop;
    r.bottom += dbottom;
    SendMessageW(vnx_input_box, WM_SIZING, WPARAM(edge), reinterpret_cast<LPARAM>(&r));
    SetWindowPos(vnx_input_box, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
    return r;
  }
  // Rows sit 28 pixels apart: labels at x 4, 3 pixels lower than their edit, and edits 8 pixels
  // right of the label width. With 80 and 70 and three items the client is 80 + 70 + 12 = 162 wide
  // and 28 * 3 + 2 = 86 high.
  static void ExpectLayout() {
    for (int i = 0; i < vnx_input_items; i++) {
      SCOPED_TRACE(i);
      RECT l = ChildRect(vnx_input_labels[i]);
      EXPECT_EQ(l.left, 4);
      EXPECT_EQ(l.top, 7 + 28 * i);
      EXPECT_EQ(l.right - l.left, vnx_label_width);
      EXPECT_EQ(l.bottom - l.top, 24);
      RECT e = ChildRect(vnx_input_edits[i]);
      EXPECT_EQ(e.left, vnx_label_width + 8);
      EXPECT_EQ(e.top, 4 + 28 * i);
      EXPECT_EQ(e.right - e.left, vnx_edit_width);
      EXPECT_EQ(e.bottom - e.top, 24);
    }
    SIZE client = ClientSizeOf(vnx_input_box);
    EXPECT_EQ(client.cx, vnx_label_width + vnx_edit_width + 12);
    EXPECT_EQ(client.cy, 28 * vnx_input_items + 2);
  }
};

TEST_F(InputBox, ItemCountsAreClampedToOneToThirty) {
  struct Case {
    int asked, items;
  } cases[] = {{0, 1}, {45, 30}};  // the whole clamp table is in the layout arithmetic test
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    VNX_OpenInputBox(0, 0, c.asked);
    ASSERT_NE(vnx_input_box, nullptr);
    EXPECT_EQ(vnx_input_items, c.items);
    int edits = 0, labels = 0;
    // Counts children by window class, case-insensitively, so the check does not depend on how the
    // box spelled the class names when creating them.
    for (HWND w = GetWindow(vnx_input_box, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      wchar_t cls[16];
      GetClassNameW(w, cls, 16);
      if (lstrcmpiW(cls, L"Edit") == 0) edits++;
      if (lstrcmpiW(cls, L"Static") == 0) labels++;
    }
    EXPECT_EQ(edits, c.items);
    EXPECT_EQ(labels, c.items);
    // One item gives 28 + 2 = 30 pixels; thirty give 842.
    EXPECT_EQ(ClientSizeOf(vnx_input_box).cy, 28 * c.items + 2);
    VNX_CloseInputBox();
  }
}

TEST_F(InputBox, ANewBoxHasNumberedLabelsAndZeroValues) {
  VNX_OpenInputBox(120, 90, 3);
  HWND box = vnx_input_box;
  ASSERT_TRUE(box && IsWindow(box));
  wchar_t cls[32];
  GetClassNameW(box, cls, 32);
  EXPECT_STREQ(cls, L"vnx_ib");
  EXPECT_EQ(WindowTextOf(box), "InputBox");
  // The box is owned by the main window and has no menu bar.
  EXPECT_EQ(GetWindow(box, GW_OWNER), VNXMAINWINDOW);
  EXPECT_EQ(GetMenu(box), nullptr);
  RECT work = WorkArea(), wr;
  GetWindowRect(box, &wr);
  // The opening position is relative to the work area, not to the screen origin.
  EXPECT_EQ(wr.left, work.left + 120);
  EXPECT_EQ(wr.top, work.top + 90);
  SIZE client = ClientSizeOf(box);
  EXPECT_EQ(client.cx, 162);
  EXPECT_EQ(client.cy, 86);
  ExpectLayout();
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(WindowTextOf(vnx_input_labels[i]), "Item " + std::to_string(i));
    // SS_TYPEMASK isolates the static control's type bits from its other style bits.
    EXPECT_EQ(GetWindowLongW(vnx_input_labels[i], GWL_STYLE) & SS_TYPEMASK, SS_SIMPLE);
    EXPECT_EQ(WindowTextOf(vnx_input_edits[i]), "0");
    LONG style = GetWindowLongW(vnx_input_edits[i], GWL_STYLE);
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_TRUE(style & WS_GROUP);
    EXPECT_TRUE(style & ES_AUTOHSCROLL);
    EXPECT_TRUE(GetWindowLongW(vnx_input_edits[i], GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    ASSERT_NE(vnx_input_values[i], nullptr);
    EXPECT_STREQ(vnx_input_values[i], "0");
    EXPECT_STREQ(VNX_GetInputBoxValue(i), "0");
  }
  EXPECT_EQ(GetFocus(), vnx_input_edits[0]);
}

TEST_F(InputBox, TypingStoresOnlyWhenTheFieldIsLeftOrEnterIsPressed) {
  VNX_OpenInputBox(0, 0, 3);
  SetFocus(vnx_input_edits[0]);
  // Selecting all of "0" first makes the typed characters replace it rather than append to it.
  SendMessageW(vnx_input_edits[0], EM_SETSEL, 0, -1);
  Type(vnx_input_edits[0], "42");
  EXPECT_EQ(WindowTextOf(vnx_input_edits[0]), "42");
  EXPECT_STREQ(vnx_input_values[0], "0");  // still typing

  // Tab both moves focus to the next edit and stores the field that lost focus.
  Key(vnx_input_edits[0], VK_TAB);
  EXPECT_EQ(GetFocus(), vnx_input_edits[1]);
  EXPECT_STREQ(vnx_input_values[0], "42");
  EXPECT_STREQ(VNX_GetInputBoxValue(0), "42");

  // Tab selected the next field's text: typing replaces it; Enter stores it.
  Type(vnx_input_edits[1], "-7.5");
  EXPECT_STREQ(vnx_input_values[1], "0");
  // Enter stores the value but leaves focus where it is, and the untouched third field keeps "0".
  Key(vnx_input_edits[1], VK_RETURN);
  EXPECT_STREQ(vnx_input_values[1], "-7.5");
  EXPECT_EQ(GetFocus(), vnx_input_edits[1]);
  EXPECT_STREQ(vnx_input_values[2], "0");
}

TEST_F(InputBox, ValuesOutOfRangeReadEmpty) {
  VNX_OpenInputBox(0, 0, 2);
  // Index 29 is within the thirty-item ceiling, yet it still reads empty because this box has only
  // two items. After the box closes, even index 0 reads empty.
  for (int i : {-1, 2, 29, 30, 1000}) EXPECT_STREQ(VNX_GetInputBoxValue(i), "") << i;
  VNX_CloseInputBox();
  EXPECT_STREQ(VNX_GetInputBoxValue(0), "");
}

TEST_F(InputBox, AFieldHoldsNoMoreThanItsValueCanStore) {
  VNX_OpenInputBox(0, 0, 2);
  // 300 characters are typed; both the edit and the stored value stop at 255.
  std::string longer(300, '7');
  SetFocus(vnx_input_edits[0]);
  SendMessageW(vnx_input_edits[0], EM_SETSEL, 0, -1);
  Type(vnx_input_edits[0], longer.c_str());
  Key(vnx_input_edits[0], VK_RETURN);
  EXPECT_EQ(WindowTextOf(vnx_input_edits[0]), std::string(255, '7'));
  EXPECT_STREQ(vnx_input_values[0], std::string(255, '7').c_str());
}

TEST_F(InputBox, ActivationReturnsTheFocusToTheLastField) {
  VNX_OpenInputBox(0, 0, 3);
  SetFocus(vnx_input_edits[2]);
  SetFocus(vnx_input_box);
  SendMessageW(vnx_input_box, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), vnx_input_edits[2]);
  // start and end begin at impossible values so the checks fail if EM_GETSEL writes nothing. The
  // first edit's selection still covers its whole text after activation moved focus elsewhere.
  DWORD start = 1, end = 0;
  SendMessageW(vnx_input_edits[0], EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 1u);  // all of "0"
}

// The cases run on one box, so each drag starts from the widths left by the one before. Left -40
// gives label 120; right +30 gives edit 100; top-left +20 shrinks the label to 100; bottom-right
// -10 gives edit 90; bottom-left -5 gives label 105; top-right +5 gives edit 95.
TEST_F(InputBox, DraggingTheLeftEdgeSizesTheLabelsAndTheRightEdgeTheFields) {
  VNX_OpenInputBox(300, 200, 3);
  SIZE before = ClientSizeOf(vnx_input_box);
  struct Case {
    int edge, dleft, dright, label, edit;
  } cases[] = {
      {WMSZ_LEFT, -40, 0, 120, 70},     {WMSZ_RIGHT, 0, 30, 120, 100},    {WMSZ_TOPLEFT, 20, 0, 100, 100},
      {WMSZ_BOTTOMRIGHT, 0, -10, 100, 90}, {WMSZ_BOTTOMLEFT, -5, 0, 105, 90}, {WMSZ_TOPRIGHT, 0, 5, 105, 95},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    RECT was;
    GetWindowRect(vnx_input_box, &was);
    // The drag also tries to change the height; the box keeps it.
    RECT r = Drag(c.edge, c.dleft, c.dright, -15, 25);
    EXPECT_EQ(r.top, was.top);
    EXPECT_EQ(r.bottom, was.bottom);
    EXPECT_EQ(vnx_label_width, c.label);
    EXPECT_EQ(vnx_edit_width, c.edit);
    EXPECT_EQ(ClientSizeOf(vnx_input_box).cy, before.cy);
    ExpectLayout();
  }
}

TEST_F(InputBox, TitleAndResizeCalls) {
  VNX_OpenInputBox(0, 0, 3);
  // Indices -1 and 3 fall outside the three items and a null title is passed; only item 1's label
  // changes.
  VNX_SetInputBoxTitle(1, "Gain");
  VNX_SetInputBoxTitle(-1, "bad");
  VNX_SetInputBoxTitle(3, "bad");
  VNX_SetInputBoxTitle(2, nullptr);
  EXPECT_EQ(WindowTextOf(vnx_input_labels[0]), "Item 0");
  EXPECT_EQ(WindowTextOf(vnx_input_labels[1]), "Gain");
  EXPECT_EQ(WindowTextOf(vnx_input_labels[2]), "Item 2");

  // Same total width: no WM_SIZE comes, the layout changes all the same.
  VNX_ResizeInputBox(100, 50);
  EXPECT_EQ(vnx_label_width, 100);
  EXPECT_EQ(vnx_edit_width, 50);
  ExpectLayout();
  VNX_ResizeInputBox(60, 150);
  EXPECT_EQ(vnx_label_width, 60);
  EXPECT_EQ(vnx_edit_width, 150);
  ExpectLayout();
  // 60 + 150 + 12 = 222.
  EXPECT_EQ(ClientSizeOf(vnx_input_box).cx, 222);
}

TEST_F(InputBox, MenusOfTheBoxAndItsFrame) {
  // The caller owns the built menus and destroys them after reading their single item.
  HMENU rename = BuildInputBoxRenameMenu();
  ASSERT_EQ(GetMenuItemCount(rename), 1);
  EXPECT_EQ(GetMenuItemID(rename, 0), UINT(IDM_IB_RENAME));
  wchar_t text[64];
  GetMenuStringW(rename, 0, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Rename");
  DestroyMenu(rename);
  HMENU frame = BuildInputBoxFrameMenu();
  ASSERT_EQ(GetMenuItemCount(frame), 1);
  EXPECT_EQ(GetMenuItemID(frame, 0), UINT(IDM_IB_DESTROY));
  GetMenuStringW(frame, 0, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Destroy");
  DestroyMenu(frame);
}

TEST_F(InputBox, RightClickTargetsTheItemRowUnderThePoint) {
  VNX_OpenInputBox(0, 0, 4);
  HWND box = vnx_input_box;
  struct Case {
    int y, item;
  } cases[] = {{60, 2}, {2, 0}, {110, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    Seen seen = WithPopupMenu(0, [&] {
      PostMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(2, c.y));
      PumpFor(30);
    });
    EXPECT_TRUE(seen.shown);
    ASSERT_EQ(seen.items.size(), 1u);
    EXPECT_EQ(seen.items[0].id, UINT(IDM_IB_RENAME));
    EXPECT_EQ(seen.items[0].text, "Rename");
    EXPECT_EQ(InputBoxRenameTarget(), c.item);
  }
}

TEST_F(InputBox, DestroyFromTheFrameMenuClosesTheBoxAndFreesTheValues) {
  VNX_OpenInputBox(0, 0, 2);
  HWND box = vnx_input_box;
  Seen seen = WithPopupMenu(1, [&] {
    // A right button press on the caption area opens the frame menu, not the item menu.
    PostMessageW(box, WM_NCRBUTTONDOWN, HTCAPTION, 0);
    PumpFor(30);
  });
  // A further pump lets the destroy that the menu choice started finish before the window and
  // value slots are checked.
  PumpFor(30);
  EXPECT_TRUE(seen.shown);
  ASSERT_EQ(seen.items.size(), 1u);
  EXPECT_EQ(seen.items[0].text, "Destroy");
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(vnx_input_box, nullptr);
  for (char* v : vnx_input_values) EXPECT_EQ(v, nullptr);
}

TEST_F(InputBox, CloseBoxSecondOpenAndABoxDestroyedBehindOurBack) {
  VNX_OpenInputBox(0, 0, 2);
  HWND first = vnx_input_box;
  // Opening again while a box exists keeps the first box, including its two items, and ignores the
  // new position and count.
  VNX_OpenInputBox(50, 50, 5);
  EXPECT_EQ(vnx_input_box, first);
  EXPECT_EQ(vnx_input_items, 2);
  SendMessageW(first, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(vnx_input_box, nullptr);
  EXPECT_EQ(vnx_input_values[0], nullptr);
  VNX_CloseInputBox();  // nothing open: nothing happens

  VNX_OpenInputBox(0, 0, 2);
  HWND second = vnx_input_box;
  // Destroying the window directly leaves vnx_input_box pointing at a dead handle; the next open
  // must notice this and build a fresh box with the new count.
  DestroyWindow(second);
  VNX_OpenInputBox(0, 0, 3);
  ASSERT_NE(vnx_input_box, nullptr);
  EXPECT_TRUE(IsWindow(vnx_input_box));
  EXPECT_EQ(vnx_input_items, 3);
}

TEST_F(InputBox, AFailedDestroyIsReportedAndTheValuesFreedAllTheSame) {
  VNX_OpenInputBox(0, 0, 2);
  // With the window already gone, the close call's own destroy fails; it shows the error message
  // box yet still clears the handle and frees every value.
  DestroyWindow(vnx_input_box);
  Seen seen = WithMessageBox([] { VNX_CloseInputBox(); });
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, "VORNIX Error!");
  EXPECT_EQ(seen.text, "DestroyWindow[IB] Error");
  EXPECT_EQ(vnx_input_box, nullptr);
  for (char* v : vnx_input_values) EXPECT_EQ(v, nullptr);
}

TEST_F(InputBox, RenameByDoubleClickOrMenuTakesTheTypedLine) {
  VNX_OpenInputBox(0, 0, 3);
  AnswerNextLineInput(L"Gain");
  // A double-click at y 60 falls in row 2, and the answered line becomes that row's label.
  SendMessageW(vnx_input_box, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(2, 60));
  StopAnswering();
  EXPECT_EQ(WindowTextOf(vnx_input_labels[2]), "Gain");
  EXPECT_EQ(WindowTextOf(vnx_input_labels[1]), "Item 1");

  HWND box = vnx_input_box;
  AnswerNextLineInput(L"Exponent");
  Seen seen = WithPopupMenu(1, [&] {
    PostMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(2, 30));
    PumpFor(30);
  });
  // The menu path finishes after the popup returns, so the rename is awaited for up to three
  // seconds.
  PumpUntil([] { return WindowTextOf(vnx_input_labels[1]) != "Item 1"; }, 3000);
  StopAnswering();
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(WindowTextOf(vnx_input_labels[1]), "Exponent");
  // Renaming touches labels only.
  for (int i = 0; i < 3; i++) EXPECT_STREQ(vnx_input_values[i], "0");
}

TEST_F(InputBox, RenameWithAnEmptyAnswerKeepsTheLabel) {
  VNX_OpenInputBox(0, 0, 3);
  AnswerNextLineInput(L"");
  SendMessageW(vnx_input_box, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(2, 60));
  StopAnswering();
  EXPECT_EQ(WindowTextOf(vnx_input_labels[2]), "Item 2");
}

TEST_F(InputBox, RenameBelowTheLastItemAsksNothing) {
  VNX_OpenInputBox(0, 0, 2);
  // Rows that name no item: nothing is asked, nothing changes.
  RenameInputBoxItem(2);
  RenameInputBoxItem(-1);
  // A busy count of zero shows no line was asked for.
  EXPECT_EQ(vnx_input_busy.load(), 0);
  EXPECT_EQ(WindowTextOf(vnx_input_labels[0]), "Item 0");
  EXPECT_EQ(WindowTextOf(vnx_input_labels[1]), "Item 1");
}

TEST_F(InputBox, ABoxClosedWhileItsRenameWaitsIsLeftAlone) {
  VNX_OpenInputBox(0, 0, 2);
  HWND box = vnx_input_box;
  // The hook closes the box while the rename is still waiting for its answer, so the late answer
  // finds no box to label.
  AnswerNextLineInput(L"late", [] { PostMessageW(vnx_input_box, WM_CLOSE, 0, 0); });
  SendMessageW(box, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(2, 2));
  StopAnswering();
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(vnx_input_box, nullptr);
}

// The main window's "Input Box" dialogue on a thread of its own, as the main
// thread runs it; this thread plays the worker and serves the request.
TEST_F(InputBox, TheMainWindowDialogueOpensTheItemsTyped) {
  // The pre-existing box must be replaced, not kept as a second open would keep it.
  VNX_OpenInputBox(100, 100, 1);
  HWND old = vnx_input_box;
  AnswerNextLineInput(L"5");
  std::atomic<bool> done{false};
  std::thread main_thread([&] {
    // MainWindowProc runs on the other thread and blocks on requests; the pump below serves each
    // one here while it waits, for up to 15 seconds.
    MainWindowProc(VNXMAINWINDOW, WM_COMMAND, IDM_INPUT_BOX, 0);
    done = true;
  });
  bool finished = PumpUntil([&] {
    if (vnx_request.code.load() != 0) VNX_ServeRequest();
    return done.load();
  }, 15000);
  EndDialogueThread(main_thread, [&] { return done.load(); });
  StopAnswering();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(IsWindow(old));
  ASSERT_NE(vnx_input_box, nullptr);
  // The answered "5" becomes the item count, and the new box sits at the work-area corner.
  EXPECT_EQ(vnx_input_items, 5);
  RECT work = WorkArea(), wr;
  GetWindowRect(vnx_input_box, &wr);
  EXPECT_EQ(wr.left, work.left);
  EXPECT_EQ(wr.top, work.top);
}

TEST_F(InputBox, TheMailboxRequestReplacesTheBoxAtTheWorkAreaCorner) {
  VNX_OpenInputBox(200, 200, 2);
  HWND old = vnx_input_box;
  std::atomic<bool> answered{false};
  std::thread main_thread([&] {
    // Blocks until this thread serves the request.
    RequestOpenInputBox(4);
    answered = true;
  });
  ASSERT_TRUE(PumpUntil([&] {
    if (vnx_request.code.load() != 0) VNX_ServeRequest();
    return answered.load();
  }));
  main_thread.join();
  EXPECT_FALSE(IsWindow(old));
  ASSERT_NE(vnx_input_box, nullptr);
  EXPECT_EQ(vnx_input_items, 4);
  RECT work = WorkArea(), wr;
  GetWindowRect(vnx_input_box, &wr);
  EXPECT_EQ(wr.left, work.left);
  EXPECT_EQ(wr.top, work.top);
}

}  // namespace
