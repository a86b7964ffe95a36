// The way out: X, Escape, Exit, WM_CLOSE, the session's end and the "exit"
// command all end here, on the main thread.
#include "core/platform.h"
#include "core/vornix_core.h"

#include <algorithm>
#include <cwchar>

namespace {

// A modal dialog on the worker (a file, font or colour dialog, a message box)
// runs its own message loop and never looks at the stop flags: ask it to
// close as its Cancel would, so the call that opened it returns and the
// worker takes its normal way out.
BOOL CALLBACK CloseWorkerDialog(HWND window, LPARAM) {
  wchar_t name[16] = {};
  if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

void CloseWorkerDialogs() {
  if (vnx_worker_thread_id) EnumThreadWindows(vnx_worker_thread_id, CloseWorkerDialog, 0);
}

// Waits up to `limit_ms` for the worker to end, answering what other threads
// send to this one meanwhile: a worker on its way out (a cancelled line input
// restoring the status line, a pick giving dropped files back to the main
// window) waits for the main thread to take those calls. Posted messages stay
// queued: they belong to a window about to go.
bool WaitForWorkerEnd(uint32_t limit_ms) {
  HANDLE worker = vnx_worker_thread;
  if (!worker) return true;
  const uint32_t t0 = MillisecondClock();
  for (;;) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // takes pending sent calls
    const uint32_t elapsed = MillisecondClock() - t0;
    if (elapsed > limit_ms) return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
    // A dialog the worker opens meanwhile is asked to close too.
    CloseWorkerDialogs();
    const DWORD slice = std::min<uint32_t>(limit_ms - elapsed + 1, 50);
    DWORD r = MsgWaitForMultipleObjectsEx(1, &worker, slice, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_FAILED) Sleep(1);
  }
}

bool g_exiting = false;  // main thread: an exit sequence is under way

}  // namespace

void VnxExitSequence() {
  if (g_exiting) return;  // a second way out while the first one runs
  g_exiting = true;
  vnx_input_busy.store(0);
  for (int i = 0; i < VnxWindowKindCount(); i++)
    if (auto begins = VnxWindowKindAt(i)->exitBegins) begins();  // a waiting line input lets go
  vnx_stop_request.store(1);
  vnx_quit.store(1);
  VnxWakeWorker();
  const bool ended = WaitForWorkerEnd(2000);
  // Logs close once the worker has stopped printing, so its last lines
  // ("stopped") reach them; a worker that must be terminated cannot hold the
  // log lock while they close, since it is terminated only afterwards.
  for (int i = 0; i < VnxWindowKindCount(); i++)
    if (auto after = VnxWindowKindAt(i)->workerEnded) after();
  if (!ended && vnx_worker_thread && WaitForSingleObject(vnx_worker_thread, 0) == WAIT_TIMEOUT) {
    TerminateThread(vnx_worker_thread, 1);  // a main function that never polls
  }
  int one = 1;
  vnx_quit.compare_exchange_strong(one, 2);
  if (vnx_worker_thread) {
    CloseHandle(vnx_worker_thread);
    vnx_worker_thread = nullptr;
  }
  DestroyWindow(VNXMAINWINDOW);
  g_exiting = false;
}
