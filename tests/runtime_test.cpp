// The whole library entry in-process: main window, worker thread, run control
// and the exit sequence, driven by the keys a user presses.
#include "core/vornix_core.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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

// Runs the library's entry on a thread of its own, as the process would.
struct EntryRun {
  std::thread thread;
  std::atomic<int> result{-1};
  void Start() {
    thread = std::thread([this] { result = VnxEntry(GetModuleHandleW(nullptr)); });
    ASSERT_TRUE(WaitFor([] { return VNXMAINWINDOW != nullptr && test_app_setup_calls.load() > 0; }));
  }
  void Key(WPARAM key) { PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, key, 0); }
  void Join() {
    if (thread.joinable()) thread.join();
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

  // X ends the program: entry returns 0 and the worker reports it finished.
  run.Key('X');
  run.Join();
  EXPECT_EQ(run.result.load(), 0);
  EXPECT_EQ(vnx_quit.load(), 2);
}

TEST(Runtime, EscapeWhileRunningEndsWithinOnePass) {
  test_app_setup_calls = 0;
  test_app_main_calls = 0;
  test_app_setup = nullptr;
  test_app_main = nullptr;
  EntryRun run;
  run.Start();
  run.Key('S');
  ASSERT_TRUE(WaitFor([] { return vnx_running.load() == 1; }));
  auto t0 = std::chrono::steady_clock::now();
  run.Key(VK_ESCAPE);
  run.Join();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(run.result.load(), 0);
  EXPECT_EQ(vnx_quit.load(), 2);  // the worker left its loop itself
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
  run.Join();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(run.result.load(), 0);
  EXPECT_EQ(returned.load(), 0);
  EXPECT_GE(ms, 1900);       // waited its 2000 ms before terminating
  EXPECT_EQ(vnx_quit.load(), 2);  // set by the exit sequence since the worker never got there
  std::printf("terminated after %lld ms\n", static_cast<long long>(ms));
}

}  // namespace
