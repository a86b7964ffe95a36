// Line input driven by posted WM_CHAR / WM_KEYDOWN messages, the clipboard
// paste, cancellation, and the main window's console dialogues running on
// another thread.
#include "support/test_runtime.h"

#include "text/text_private.h"
#include "text/line_input_seam.h"
#include "text/text_window.h"
#include "text_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Waiting() { return vnx_input_busy.load() != 0; }
bool Drained() { return vnx_input_busy.load() != 0 && TypedUnitCount() == 0 && PendingRecall() == 0; }

void PostChars(HWND w, const std::wstring& s) {
  for (wchar_t c : s) PostMessageW(w, WM_CHAR, c, 0);
}

// A window on this thread that sets this thread's Ctrl key state when its
// message comes, so that a posted key sees the state a user would give it.
const UINT kSetCtrl = WM_APP + 1;
LRESULT CALLBACK KeyStateProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kSetCtrl) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = wp ? 0x80 : 0;
    SetKeyboardState(keys);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}
HWND KeyStateWindow() {
  static HWND w = nullptr;
  if (!w) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = KeyStateProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"vnx_test_keys";
    RegisterClassW(&wc);
    w = CreateWindowExW(0, L"vnx_test_keys", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  return w;
}
void PostCtrlKey(HWND target, WPARAM key) {
  PostMessageW(KeyStateWindow(), kSetCtrl, 1, 0);
  PostMessageW(target, WM_KEYDOWN, key, 0);
  PostMessageW(KeyStateWindow(), kSetCtrl, 0, 0);
}

bool PutClipboardText(const wchar_t* text) {
  if (!OpenClipboard(VNXMAINWINDOW)) return false;
  EmptyClipboard();
  if (text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(g), text, bytes);
    GlobalUnlock(g);
    SetClipboardData(CF_UNICODETEXT, g);
  }
  CloseClipboard();
  return true;
}

class ConsoleInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    ClearTypedRing();
    ASSERT_TRUE(FreshTextWindow(0, 400, 300));
    w = vnx_text_windows[0].window;
    cw = vnx_text_windows[0].char_width;
    lh = vnx_text_windows[0].line_height;
  }
  // Windows stay open between cases: closing one costs seconds under Wine
  // without a window manager.
  void TearDown() override {
    vnx_input_busy.store(0);
    ClearTypedRing();
  }
  // Runs VNX_Input under the script and returns the line.
  std::string Input(Script& script) {
    char line[256];
    memset(line, 'x', sizeof line);
    script.Start();
    VNX_Input(line);
    script.Stop();
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(vnx_input_busy.load(), 0);
    return line;
  }
  HWND w = nullptr;
  int cw = 0, lh = 0;
};

TEST_F(ConsoleInputTest, BackspaceCorrectsAndEnterEnds) {
  Script s;
  s.Then(Waiting, [&] { PostChars(w, L"12\b3\r"); });
  EXPECT_EQ(Input(s), "13");
  EXPECT_EQ(vnx_text_windows[0].cursor_x, 0);
  EXPECT_EQ(vnx_text_windows[0].cursor_y, lh);
  EXPECT_EQ(std::wstring(vnx_last_line), L"13");
}

TEST_F(ConsoleInputTest, TabIsASpaceAndControlCharactersAreNotKept) {
  Script s;
  s.Then(Waiting, [&] { PostChars(w, L"a\tb\x1b\x01\b\bc\r"); });
  EXPECT_EQ(Input(s), "ac");
  Script t;
  t.Then(Waiting, [&] { PostChars(w, L"\b\bx\ty\r"); });  // Backspace on an empty line does nothing
  EXPECT_EQ(Input(t), "x y");
}

TEST_F(ConsoleInputTest, UpReplaysTheLastLine) {
  Script first;
  first.Then(Waiting, [&] { PostChars(w, L"13\r"); });
  ASSERT_EQ(Input(first), "13");
  Script again;
  again.Then(Waiting, [&] {
    PostChars(w, L"9");
    PostMessageW(w, WM_KEYDOWN, VK_UP, 0);
  });
  again.Then(Drained, [&] { PostChars(w, L"\r"); });
  EXPECT_EQ(Input(again), "913");
  // The replayed line is the one just entered.
  Script third;
  third.Then(Waiting, [&] { PostMessageW(w, WM_KEYDOWN, VK_UP, 0); });
  third.Then(Drained, [&] { PostChars(w, L"\b\r"); });
  EXPECT_EQ(Input(third), "91");
}

TEST_F(ConsoleInputTest, CtrlVInsertsTheClipboardsFirstLineOnly) {
  ASSERT_TRUE(PutClipboardText(L"first line\r\nsecond line"));
  Script s;
  s.Then(Waiting, [&] {
    PostChars(w, L">");
    PostCtrlKey(w, 'V');
  });
  s.Then(Drained, [&] { PostChars(w, L"<\r"); });
  EXPECT_EQ(Input(s), ">first line<");

  // A clipboard without text pastes nothing.
  ASSERT_TRUE(PutClipboardText(nullptr));
  Script t;
  t.Then(Waiting, [&] { PostCtrlKey(w, 'V'); });
  t.Then(Drained, [&] { PostChars(w, L"ok\r"); });
  EXPECT_EQ(Input(t), "ok");

  // A long clipboard line fills the ring and no more.
  std::wstring long_line(400, L'p');
  ASSERT_TRUE(PutClipboardText(long_line.c_str()));
  PasteToRing();
  EXPECT_EQ(TypedUnitCount(), 256);
  ClearTypedRing();
}

TEST_F(ConsoleInputTest, TheTwoHundredFiftySixthCharacterIsIgnored) {
  Script s;
  s.Then(Waiting, [&] { PostChars(w, std::wstring(200, L'a')); });
  s.Then(Drained, [&] { PostChars(w, std::wstring(55, L'a') + L"Z"); });
  s.Then(Drained, [&] { PostChars(w, L"\r"); });
  std::string line = Input(s);
  EXPECT_EQ(line, std::string(255, 'a'));
}

TEST_F(ConsoleInputTest, BackspaceWalksBackAcrossTheWrapAndErases) {
  ASSERT_TRUE(FreshTextWindow(0, 20 * cw + cw / 2, 10 * lh));
  Script s;
  s.Then(Waiting, [&] { PostChars(w, std::wstring(22, L'k')); });
  s.Then(Drained, [&] {
    EXPECT_EQ(vnx_text_windows[0].cursor_y, lh);
    PostChars(w, L"\b\b\b");
  });
  s.Then(Drained, [&] {
    EXPECT_EQ(vnx_text_windows[0].cursor_y, 0);
    EXPECT_EQ(vnx_text_windows[0].cursor_x, 19 * cw);
    PostChars(w, L"\r");
  });
  EXPECT_EQ(Input(s), std::string(19, 'k'));
  EXPECT_EQ(vnx_text_windows[0].cursor_x, 0);
  EXPECT_EQ(vnx_text_windows[0].cursor_y, lh);
}

TEST_F(ConsoleInputTest, ClosingTheWindowReturnsAnEmptyLine) {
  Script s;
  s.Then(Waiting, [&] { PostChars(w, L"abc"); });
  s.Then(Drained, [&] {
    PostChars(w, L"de");
    PostMessageW(w, WM_KEYDOWN, VK_UP, 0);
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Input(s), "");
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(vnx_text_windows[0].in_use);
  // Neither the keys typed ahead nor the Up reach the next line.
  ASSERT_TRUE(FreshTextWindow(0, 400, 300));
  w = vnx_text_windows[0].window;
  ASSERT_NE(vnx_last_line[0], 0);
  Script t;
  t.Then(Waiting, [&] { PostChars(w, L"z\r"); });
  EXPECT_EQ(Input(t), "z");
}

DWORD WINAPI EndWhenSet(LPVOID flag) {
  while (!static_cast<std::atomic<bool>*>(flag)->load()) Sleep(1);
  return 0;
}

// The program's shape: the input waits on the worker (this thread) and the
// exit sequence runs on the main thread, which owns the main window and the
// status line that the cancelled input restores. A stand-in worker thread
// ends once the input has returned, so the exit sequence waits for the input
// as it waits for the real worker: an input that cannot finish its way out
// shows as a worker terminated after 2 s.
TEST_F(ConsoleInputTest, ExitFromTheMainThreadEndsTheInputWithoutTermination) {
  std::atomic<bool> input_returned{false};
  HANDLE worker = CreateThread(nullptr, 0, EndWhenSet, &input_returned, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  HANDLE for_exit = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), worker, GetCurrentProcess(), &for_exit, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  const HWND test_main = VNXMAINWINDOW;
  const HWND test_status = vnx_status_window;
  std::thread main_side;
  Script s;
  s.Then(Waiting, [&] { PostChars(w, L"abc"); });
  s.Then(Drained, [&] {
    main_side = std::thread([&] {
      HWND main_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 240, 40, nullptr, nullptr, nullptr, nullptr);
      HWND status = CreateWindowExW(0, L"STATIC", L"Input text", WS_CHILD, 0, 6, 234, 20, main_window, nullptr,
                                    nullptr, nullptr);
      VNXMAINWINDOW = main_window;
      vnx_status_window = status;
      vnx_worker_thread = for_exit;
      VnxExitSequence();  // destroys the stand-in main window and closes its worker handle
    });
  });
  EXPECT_EQ(Input(s), "");
  input_returned = true;
  if (main_side.joinable()) main_side.join();
  DWORD code = 0xFFFFFFFF;
  WaitForSingleObject(worker, 5000);
  GetExitCodeThread(worker, &code);
  CloseHandle(worker);
  VNXMAINWINDOW = test_main;
  vnx_status_window = test_status;
  EXPECT_EQ(code, 0u) << "the worker was terminated: the input could not finish its way out";
  EXPECT_EQ(vnx_quit.load(), 2);
  EXPECT_EQ(vnx_worker_thread, nullptr);
  EXPECT_TRUE(vnx_text_windows[0].in_use);
  vnx_quit.store(0);
  vnx_stop_request.store(0);
}

// With the main window's dialogues the input runs on the main thread while
// its console belongs to the worker. The replay of Up is then written into the
// ring by the console's own thread, never by the input's: while that thread
// holds still, nothing reaches the ring or the line.
TEST_F(ConsoleInputTest, ReplayForAnInputOnAnotherThreadIsWrittenByTheConsolesThread) {
  wcscpy(vnx_last_line, L"xy");
  char line[256];
  memset(line, 'q', sizeof line);
  std::atomic<bool> done{false};
  std::thread main_side([&] {
    VNX_Input(line);
    done = true;
  });
  ASSERT_TRUE(PumpUntil(Waiting));
  const int x0 = vnx_text_windows[0].cursor_x;
  PostMessageW(w, WM_KEYDOWN, VK_UP, 0);
  MSG up;
  ASSERT_TRUE(PumpUntil([&] { return PeekMessageW(&up, w, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != 0; }));
  DispatchMessageW(&up);  // the request is set; this thread now holds still
  Sleep(300);
  EXPECT_EQ(TypedUnitCount(), 0);
  EXPECT_EQ(vnx_text_windows[0].cursor_x, x0) << "the input's thread wrote the replay";
  ASSERT_TRUE(PumpUntil([] { return PendingRecall() == 0 && TypedUnitCount() == 0; }));
  PostChars(w, L"\r");
  bool finished = PumpUntil([&] { return done.load(); });
  EndDialogueThread(main_side, [&] { return done.load(); });
  ASSERT_TRUE(finished);
  EXPECT_STREQ(line, "xy");
}

// Keys that reach the console while a line waits belong to the lines that
// follow, even when the console's thread gets to them only after the input on
// the other thread has read the Enter and moved on: answers typed ahead to a
// dialogue's questions are all kept. A key typed between the lines is not.
TEST_F(ConsoleInputTest, KeysTypedAheadAcrossThreadsReachTheNextLine) {
  char first[256], second[256];
  memset(first, 'q', sizeof first);
  memset(second, 'q', sizeof second);
  std::atomic<bool> first_read{false}, go_on{false}, done{false};
  std::thread main_side([&] {
    VNX_Input(first);
    first_read = true;
    while (!go_on.load()) Sleep(1);  // the dialogue prints its next question
    VNX_Input(second);
    done = true;
  });
  EXPECT_TRUE(PumpUntil(Waiting));
  PostChars(w, L"3\r2\r");
  // This thread falls behind after the first Enter: it answers what is sent
  // to it, but handles no posted key until the first line has been read.
  MSG m;
  for (int i = 0; i < 2 && PeekMessageW(&m, w, WM_CHAR, WM_CHAR, PM_REMOVE); i++) DispatchMessageW(&m);
  const DWORD start = GetTickCount();
  while (!first_read.load() && GetTickCount() - start < 5000) {
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    Sleep(1);
  }
  EXPECT_TRUE(first_read.load());
  // Between the lines it catches up, and one more key is typed.
  PostChars(w, L"x");
  while (PeekMessageW(&m, w, WM_CHAR, WM_CHAR, PM_REMOVE)) DispatchMessageW(&m);
  go_on = true;
  const bool finished = PumpUntil([&] { return done.load(); });
  EndDialogueThread(main_side, [&] { return done.load(); });
  ASSERT_TRUE(finished) << "the second line waits for keys already typed";
  EXPECT_STREQ(first, "3");
  EXPECT_STREQ(second, "2");
}

TEST_F(ConsoleInputTest, EchoShowsTheLineAndEnterRemovesTheMark) {
  Script s;
  s.Then(Waiting, [&] { PostChars(w, L"Hi"); });
  s.Then(Drained, [&] { PostChars(w, L"\r"); });
  EXPECT_EQ(Input(s), "Hi");
  // The echo equals the same text printed on the next line; the cell after it is blank.
  VNX_Printf("Hi");
  HDC dc = vnx_text_windows[0].memory_dc;
  for (int y = 0; y < lh; y++)
    for (int x = 0; x < 3 * cw; x++) ASSERT_EQ(GetPixel(dc, x, y), GetPixel(dc, x, lh + y)) << x << "," << y;
}

// ---- the main window's dialogues, on another thread ----------------------------------

// Serves the mailbox like the worker does, recording what was asked, and
// completes requests for modules other than the text windows without acting.
struct Served {
  int code = 0, number = 0, width = 0, height = 0, bits = 0;
  std::string name;
};

TEST_F(ConsoleInputTest, MainWindowDialoguesReadTheirAnswersAcrossThreads) {
  vnx_last_line[0] = 0;
  int first_free = 0;
  while (vnx_text_windows[first_free].in_use) first_free++;
  std::vector<Served> served;
  std::atomic<bool> done{false};
  std::thread main_thread([&] {
    MainWindowProc(VNXMAINWINDOW, WM_COMMAND, IDM_TEXT_WINDOW, 0);
    MainWindowProc(VNXMAINWINDOW, WM_COMMAND, IDM_BUTTON_BOX, 0);
    MainWindowProc(VNXMAINWINDOW, WM_COMMAND, IDM_IMAGE_WINDOW, 0);
    done = true;
  });
  const wchar_t* answers[] = {L"3\r", L"2\r", L"64\r", L"48\r", L"8\r"};
  const wchar_t* previous[] = {L"", L"3", L"2", L"64", L"48"};
  size_t next = 0;
  DWORD start = GetTickCount();
  while (!done && GetTickCount() - start < 20000) {
    VNX_DoEvents();
    int code = vnx_request.code.load();
    if (code) {
      Served s{code, vnx_request.number, vnx_request.width, vnx_request.height, vnx_request.bits,
               vnx_request.name ? vnx_request.name : ""};
      served.push_back(s);
      if (code == REQ_OPEN_TEXT_WINDOW) {
        VNX_ServeRequest();
      } else {
        VnxAnswerRequest(0);
      }
    }
    // Each answer once its question waits (the previous answer has been taken).
    if (next < 5 && vnx_input_busy.load() == 1 && TypedUnitCount() == 0 &&
        std::wstring(vnx_last_line) == previous[next]) {
      PostChars(vnx_text_windows[0].window, answers[next++]);
    }
    Sleep(1);
  }
  const bool finished = done.load();
  EndDialogueThread(main_thread, [&] { return done.load(); });
  ASSERT_TRUE(finished);
  ASSERT_EQ(served.size(), 3u);
  EXPECT_EQ(served[0].code, REQ_OPEN_TEXT_WINDOW);
  EXPECT_EQ(served[0].number, first_free);
  EXPECT_TRUE(vnx_text_windows[first_free].in_use);
  EXPECT_EQ(served[1].code, REQ_OPEN_BUTTON_BOX);
  EXPECT_EQ(served[1].width, 3);
  EXPECT_EQ(served[1].height, 2);
  EXPECT_EQ(served[2].code, REQ_CREATE_IMAGE);
  EXPECT_EQ(served[2].width, 64);
  EXPECT_EQ(served[2].height, 48);
  EXPECT_EQ(served[2].bits, 8);
  EXPECT_EQ(served[2].name.size(), 3u);  // "%03d"
  // The questions and answers are on the console: five answered lines below
  // the two headers.
  EXPECT_EQ(vnx_text_windows[0].cursor_y, 7 * vnx_text_windows[0].line_height);
}

}  // namespace
