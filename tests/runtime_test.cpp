// The whole library entry in-process: main window, worker thread, run control
// and the exit sequence, driven by the keys a user presses.
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "support/test_app.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>

namespace {

bool WaitFor(const std::function<bool()>& pred, int ms = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return pred();
    Sleep(5);
  }
  return true;
}

// Runs the library's entry on a thread of its own, as the process would, and
// keeps its own handle of the worker thread: its exit code tells whether the
// worker returned by itself (0) or was terminated (1).
struct EntryRun {
  std::thread thread;
  std::atomic<int> result{-1};
  std::atomic<DWORD> thread_id{0};
  HANDLE worker = nullptr;
  std::function<void()> before;  // runs on the entry's thread first
  void Start() {
    thread = std::thread([this] {
      thread_id = GetCurrentThreadId();
      if (before) before();
      VnxTestRegisterProgram();
      result = VnxEntry(GetModuleHandleW(nullptr));
    });
    ASSERT_TRUE(WaitFor([] {
      return VNXMAINWINDOW != nullptr && test_app_setup_calls.load() > 0 && vnx_worker_thread != nullptr;
    }));
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), vnx_worker_thread, GetCurrentProcess(), &worker, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
  }
  void Key(WPARAM key) { PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, key, 0); }
  // True when the entry returned within `ms`. A hung entry is left behind
  // (detached) so that the test can report it.
  bool Join(int ms = 20000) {
    bool ended = WaitFor([this] { return result.load() != -1; }, ms);
    if (ended && thread.joinable()) thread.join();
    if (!ended && thread.joinable()) thread.detach();
    return ended;
  }
  // 0 when the worker returned by itself, 1 when it was terminated,
  // STILL_ACTIVE when it outlived the entry.
  DWORD WorkerExitCode() const {
    DWORD code = 0xFFFFFFFF;
    if (!worker) return code;
    WaitForSingleObject(worker, 5000);
    GetExitCodeThread(worker, &code);
    return code;
  }
  ~EntryRun() {
    if (thread.joinable()) thread.join();
    if (worker) CloseHandle(worker);
  }
};

std::wstring StatusText() {
  wchar_t text[128] = {};
  GetWindowTextW(vnx_status_window, text, 128);
  return text;
}

TEST(Runtime, RunControlAndExit) {
  std::atomic<DWORD> setup_thread{0};
  std::atomic<int> main_calls_at_setup{-1};
  test_app_setup_calls = 0;
  test_app_main_calls = 0;
  test_app_setup = [&] {
    setup_thread = GetCurrentThreadId();
    main_calls_at_setup = test_app_main_calls.load();
  };
  test_app_main = nullptr;  // the stand-in loop polls vnx_stop_request

  EntryRun run;
  run.Start();
  ASSERT_TRUE(WaitFor([] { return vnx_status_window != nullptr; }));

  // Set-up runs once, on the worker thread, before any Start.
  EXPECT_EQ(test_app_setup_calls.load(), 1);
  EXPECT_EQ(main_calls_at_setup.load(), 0);
  EXPECT_EQ(setup_thread.load(), vnx_worker_thread_id);

  // The window: banner, 240 client pixels wide, centred, resting on the work area's bottom.
  wchar_t title[64];
  GetWindowTextW(VNXMAINWINDOW, title, 64);
  EXPECT_STREQ(title, L"VORNIX 7.6  2011/6/23");
  RECT client, outer, work;
  GetClientRect(VNXMAINWINDOW, &client);
  EXPECT_EQ(client.right - client.left, 240);
  ASSERT_TRUE(WaitFor([&] {
    GetWindowRect(VNXMAINWINDOW, &outer);
    return outer.top == vnx_main_rest_y;
  }));
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(outer.bottom, work.bottom);
  EXPECT_EQ(outer.left, vnx_main_x);
  EXPECT_EQ(outer.left, (work.left + work.right) / 2 - (outer.right - outer.left) / 2);

  // Status line: "%d-bit color" centred on column 18, padded on the left only.
  ASSERT_TRUE(WaitFor([] { return StatusText() != L"Ready"; }));
  wchar_t expected[64];
  swprintf(expected, 64, L"%d-bit color", vnx_bits_per_pixel);
  std::wstring want = std::wstring(size_t(18 - wcslen(expected) / 2), L' ') + expected;
  EXPECT_EQ(StatusText(), want);
  EXPECT_GT(vnx_bits_per_pixel, 0);

  // The menu bar.
  HMENU bar = GetMenu(VNXMAINWINDOW);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  const UINT ids[3] = {IDM_START, IDM_STOP, IDM_EXIT};
  for (int i = 0; i < 3; i++) EXPECT_EQ(GetMenuItemID(bar, i), ids[i]);

  // Stop while idle leaves the request standing until the next start clears it.
  run.Key('C');
  ASSERT_TRUE(WaitFor([] { return vnx_stop_request.load() == 1; }));
  EXPECT_EQ(test_app_main_calls.load(), 0);

  // S starts the main function; S again while it runs does nothing.
  run.Key('S');
  ASSERT_TRUE(WaitFor([] { return test_app_main_calls.load() == 1 && vnx_running.load() == 1; }));
  EXPECT_EQ(vnx_stop_request.load(), 0);
  run.Key('S');
  Sleep(100);
  EXPECT_EQ(test_app_main_calls.load(), 1);

  // C stops it; the menu command Start runs it again from the beginning.
  run.Key('C');
  ASSERT_TRUE(WaitFor([] { return vnx_running.load() == 0; }));
  PostMessageW(VNXMAINWINDOW, WM_COMMAND, IDM_START, 0);
  ASSERT_TRUE(WaitFor([] { return test_app_main_calls.load() == 2 && vnx_running.load() == 1; }));
  PostMessageW(VNXMAINWINDOW, WM_COMMAND, IDM_STOP, 0);
  ASSERT_TRUE(WaitFor([] { return vnx_running.load() == 0; }));
  EXPECT_EQ(test_app_setup_calls.load(), 1);

  // X ends the idle program: entry returns 0, the worker left by itself.
  run.Key('X');
  ASSERT_TRUE(run.Join());
  EXPECT_EQ(run.result.load(), 0);
  EXPECT_EQ(run.WorkerExitCode(), 0u) << "the worker was terminated";
  EXPECT_EQ(vnx_quit.load(), 2);
}

TEST(Runtime, EscapeWhileRunningEndsWithinOnePass) {
  test_app_setup_calls = 0;
  test_app_main_calls = 0;
  test_app_setup = nullptr;
  std::atomic<int> stopped{0};
  test_app_main = [&] {
    while (!vnx_stop_request.load()) {
      VNX_DoEvents();
      Sleep(1);
    }
    stopped = 1;  // the application's stop path
  };
  EntryRun run;
  run.Start();
  run.Key('S');
  ASSERT_TRUE(WaitFor([] { return vnx_running.load() == 1; }));
  auto t0 = std::chrono::steady_clock::now();
  run.Key(VK_ESCAPE);
  ASSERT_TRUE(run.Join());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(run.result.load(), 0);
  EXPECT_EQ(stopped.load(), 1) << "the main function did not return by itself";
  EXPECT_EQ(run.WorkerExitCode(), 0u) << "the worker was terminated";
  std::printf("exit while polling took %lld ms\n", static_cast<long long>(ms));
}

TEST(Runtime, MainFunctionThatNeverPollsIsTerminated) {
  test_app_setup_calls = 0;
  test_app_main_calls = 0;
  test_app_setup = nullptr;
  std::atomic<int> returned{0};
  test_app_main = [&] {
    for (;;) Sleep(10);  // never looks at vnx_stop_request
    returned = 1;
  };
  EntryRun run;
  run.Start();
  run.Key('S');
  ASSERT_TRUE(WaitFor([] { return vnx_running.load() == 1; }));
  auto t0 = std::chrono::steady_clock::now();
  run.Key('X');
  ASSERT_TRUE(run.Join());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(run.result.load(), 0);
  EXPECT_EQ(returned.load(), 0);
  EXPECT_GE(ms, 1900);       // waited its 2000 ms before terminating
  EXPECT_EQ(run.WorkerExitCode(), 1u);
  EXPECT_EQ(vnx_quit.load(), 2);  // set by the exit sequence since the worker never got there
  std::printf("terminated after %lld ms\n", static_cast<long long>(ms));
}

// ---- every way out while something waits ----------------------------------------------

enum class Waiting {
  kPromptInTheApplication,  // a button's prompt: a line input inside the main function
  kPickInTheApplication,    // a picking tool inside the main function
  kCommandPrompt,           // Cmd> on the idle worker (Space on a console)
  kMainWindowDialogue,      // Input Box: the main thread reads the console
  kMessageBoxInTheApplication,  // a "Pause" box inside the main function
  kFileDialogInTheApplication,  // the open-file dialog inside the main function
};

enum class WayOut { kX, kEscape, kExitCommand, kClose, kEndOfSession };

const char* Name(Waiting w) {
  switch (w) {
    case Waiting::kPromptInTheApplication: return "prompt in the application";
    case Waiting::kPickInTheApplication: return "pick in the application";
    case Waiting::kCommandPrompt: return "Cmd> prompt";
    case Waiting::kMainWindowDialogue: return "main window dialogue";
    case Waiting::kMessageBoxInTheApplication: return "message box in the application";
    case Waiting::kFileDialogInTheApplication: return "file dialog in the application";
  }
  return "";
}

const char* Name(WayOut w) {
  switch (w) {
    case WayOut::kX: return "X";
    case WayOut::kEscape: return "Escape";
    case WayOut::kExitCommand: return "menu Exit";
    case WayOut::kClose: return "WM_CLOSE";
    case WayOut::kEndOfSession: return "end of session";
  }
  return "";
}

void TakeWayOut(WayOut way) {
  switch (way) {
    case WayOut::kX: PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, 'X', 0); break;
    case WayOut::kEscape: PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, VK_ESCAPE, 0); break;
    case WayOut::kExitCommand: PostMessageW(VNXMAINWINDOW, WM_COMMAND, IDM_EXIT, 0); break;
    case WayOut::kClose: PostMessageW(VNXMAINWINDOW, WM_CLOSE, 0, 0); break;
    case WayOut::kEndOfSession: {
      DWORD_PTR agreed = 0;
      SendMessageTimeoutW(VNXMAINWINDOW, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 5000, &agreed);
      EXPECT_EQ(agreed, DWORD_PTR(TRUE)) << "the session's end was refused";
      PostMessageW(VNXMAINWINDOW, WM_ENDSESSION, TRUE, 0);
      break;
    }
  }
}

BOOL CALLBACK NoteDialog(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  if (IsWindowVisible(window) && GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0)
    *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

// A dialog window (message box, common dialog) of the worker thread is showing.
bool WorkerShowsADialog() {
  bool found = false;
  EnumThreadWindows(vnx_worker_thread_id, NoteDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Whatever waits, each way out ends the program the way a plain exit does:
// the entry returns 0, the worker returns by itself (no termination after
// 2 s) and a running main function goes through its own stop path.
TEST(Runtime, EveryWayOutWhileSomethingWaitsEndsCleanly) {
  const Waiting waits[] = {Waiting::kPromptInTheApplication,      Waiting::kPickInTheApplication,
                           Waiting::kCommandPrompt,                Waiting::kMainWindowDialogue,
                           Waiting::kMessageBoxInTheApplication, Waiting::kFileDialogInTheApplication};
  const WayOut ways[] = {WayOut::kX, WayOut::kEscape, WayOut::kExitCommand, WayOut::kClose,
                         WayOut::kEndOfSession};
  for (Waiting waiting : waits) {
    for (WayOut way : ways) {
      SCOPED_TRACE(std::string(Name(way)) + " while the " + Name(waiting) + " waits");
      test_app_setup_calls = 0;
      test_app_main_calls = 0;
      std::atomic<int> stopped{0};
      test_app_setup = [] {
        VNX_OpenTextWindow(0, -1, -1, -1, -1);
        VNX_CreateImage(0, "pick here", 0, 0, 64, 48, 100);
      };
      test_app_main = [&] {
        if (waiting == Waiting::kPromptInTheApplication) {
          VNX_Printf("Input gamma: ");
          char line[256] = "";
          VNX_Input(line);
        } else if (waiting == Waiting::kMessageBoxInTheApplication) {
          VNX_Pause("waiting for OK");
        } else if (waiting == Waiting::kFileDialogInTheApplication) {
          char file[260] = "";
          ShowOpenImageDialog(file);
        } else {
          int x = 0, y = 0;
          VNX_PickPoint(0, &x, &y);
        }
        while (!vnx_stop_request.load()) {
          VNX_DoEvents();
          Sleep(1);
        }
        stopped = 1;
      };
      EntryRun run;
      run.Start();
      ASSERT_TRUE(WaitFor([] { return vnx_text_windows[0].in_use && vnx_images[0].in_use; }));
      const bool dialog = waiting == Waiting::kMessageBoxInTheApplication ||
                          waiting == Waiting::kFileDialogInTheApplication;
      const bool in_main =
          waiting == Waiting::kPromptInTheApplication || waiting == Waiting::kPickInTheApplication || dialog;
      switch (waiting) {
        case Waiting::kPromptInTheApplication:
        case Waiting::kPickInTheApplication:
        case Waiting::kMessageBoxInTheApplication:
        case Waiting::kFileDialogInTheApplication:
          run.Key('S');
          break;
        case Waiting::kCommandPrompt:
          PostMessageW(vnx_text_windows[0].window, WM_KEYDOWN, VK_SPACE, 0);
          break;
        case Waiting::kMainWindowDialogue:
          PostMessageW(VNXMAINWINDOW, WM_COMMAND, IDM_INPUT_BOX, 0);
          break;
      }
      ASSERT_TRUE(WaitFor([&] {
        if (dialog) return WorkerShowsADialog();
        return waiting == Waiting::kPickInTheApplication ? vnx_picking.load() != 0 : vnx_input_busy.load() != 0;
      }));
      auto t0 = std::chrono::steady_clock::now();
      TakeWayOut(way);
      ASSERT_TRUE(run.Join()) << "the program did not end";
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
      EXPECT_EQ(run.result.load(), 0);
      EXPECT_EQ(run.WorkerExitCode(), 0u) << "the worker did not end by itself";
      if (in_main) {
        EXPECT_EQ(stopped.load(), 1) << "the main function's stop path did not run";
      }
      EXPECT_EQ(vnx_quit.load(), 2);
      std::printf("%s while the %s waits: %lld ms\n", Name(way), Name(waiting), static_cast<long long>(ms));
    }
  }
}

// A request the worker cannot serve (it runs the application) is pending when
// the user exits: the request gives up once the worker has gone, and the
// program ends.
TEST(Runtime, ExitWhileARequestWaitsForTheRunningApplication) {
  test_app_setup_calls = 0;
  test_app_main_calls = 0;
  test_app_setup = nullptr;  // no console: Window Info asks the worker to open one
  test_app_main = nullptr;
  EntryRun run;
  run.Start();
  run.Key('S');
  ASSERT_TRUE(WaitFor([] { return vnx_running.load() == 1; }));
  PostMessageW(VNXMAINWINDOW, WM_COMMAND, IDM_WINDOW_INFO, 0);
  ASSERT_TRUE(WaitFor([] { return vnx_request.code.load() == REQ_OPEN_TEXT_WINDOW; }));
  run.Key('X');
  ASSERT_TRUE(run.Join()) << "the program did not end";
  EXPECT_EQ(run.result.load(), 0);
  EXPECT_EQ(run.WorkerExitCode(), 0u);
  EXPECT_FALSE(vnx_text_windows[0].in_use);
  EXPECT_EQ(vnx_request.code.load(), 0) << "the mailbox is left free";
}

// The application's set-up runs on the worker as soon as the main window
// exists; what it may draw with is ready by then, and what it sets stays.
TEST(Runtime, SetUpSeesTheStartUpStateAndKeepsWhatItSets) {
  test_app_setup_calls = 0;
  test_app_main_calls = 0;
  std::atomic<int> font_ready{-1};
  std::atomic<uint32_t> colour_seen{0};
  test_app_setup = [&] {
    font_ready = vnx_image_text_font && GetObjectType(vnx_image_text_font) == OBJ_FONT;
    colour_seen = vnx_tttc;
    vnx_tttc = 0x00123456;
    vnx_tx = 7;
    vnx_ty = 8;
    vnx_tx0 = 9;
    // Start-up is over once the main thread takes messages.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(VNXMAINWINDOW, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
  };
  test_app_main = nullptr;
  vnx_tttc = 0;
  EntryRun run;
  run.Start();
  ASSERT_TRUE(WaitFor([] { return vnx_status_window && vnx_tx == 7; }, 2000));
  Sleep(100);
  EXPECT_EQ(font_ready.load(), 1) << "no image-text font when the set-up ran";
  EXPECT_EQ(colour_seen.load(), 0x00FFFFFFu);
  EXPECT_EQ(vnx_tttc, 0x00123456u);
  EXPECT_EQ(vnx_tx, 7);
  EXPECT_EQ(vnx_ty, 8);
  EXPECT_EQ(vnx_tx0, 9);
  run.Key('X');
  ASSERT_TRUE(run.Join());
  EXPECT_EQ(run.result.load(), 0);
}

LRESULT CALLBACK RefuseMainWindow(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    const CBT_CREATEWNDW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lp);
    const wchar_t* cls = create->lpcs->lpszClass;
    if (HIWORD(reinterpret_cast<UINT_PTR>(cls)) && wcsncmp(cls, L"vornix_mw", 9) == 0) return 1;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// A main window that cannot be made ends the program with 1 and says so.
TEST(Runtime, MainWindowThatCannotBeCreatedEndsWithOne) {
  test_app_setup_calls = 0;
  test_app_main_calls = 0;
  test_app_setup = nullptr;
  test_app_main = nullptr;
  std::thread entry;
  std::atomic<int> result{-1};
  std::atomic<DWORD> entry_thread{0};
  entry = std::thread([&] {
    entry_thread = GetCurrentThreadId();
    HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseMainWindow, nullptr, GetCurrentThreadId());
    VnxTestRegisterProgram();
      result = VnxEntry(GetModuleHandleW(nullptr));
    UnhookWindowsHookEx(hook);
  });
  HWND box = nullptr;
  WaitFor([&] { return (box = FindWindowW(L"#32770", L"VORNIX Error!")) != nullptr || result.load() != -1; });
  bool told = box != nullptr;
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  bool ended = WaitFor([&] { return result.load() != -1; }, 5000);
  if (!ended) PostThreadMessageW(entry_thread, WM_QUIT, 0, 0);  // a loop without a window never ends
  entry.join();
  EXPECT_TRUE(told) << "no message box";
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(test_app_setup_calls.load(), 0) << "no worker without a main window";
}

}  // namespace
