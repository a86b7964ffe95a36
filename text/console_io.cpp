// Formatted output into the current text window and line input from it.
// Both run on the calling thread (the worker for the application, the main
// thread for the main window's console dialogues) and pump its messages.
#include "core/platform.h"
#include "text/text_window.h"

#include "core/vornix_core.h"
#include "text/pure/console_layout.h"
#include "text/pure/line_editor.h"
#include "text/line_input_seam.h"
#include "text/text_private.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

// Writer: the text windows' thread; reader: the line input.
TypedRing vnx_typed_ring;
std::atomic<int> vnx_recall_request{0};
// Written and read only by the line input.
wchar_t vnx_last_line[256];

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units");

namespace {

// Output walks the layout and draws each run at the window's cursor.
struct OutputSink {
  int number;
  const wchar_t* text;
  void Run(int start, int length) { vnx_text_windows[number].cursor_x += DrawRun(number, text + start, length); }
  void NewLine() {
    TextWindowRecord& r = vnx_text_windows[number];
    r.cursor_x = 0;
    r.cursor_y += r.line_height;
    ScrollIfNeeded(number);
  }
};

// The line input echoes into the window's bitmap through this.
class WindowLineHost : public LineHost {
 public:
  explicit WindowLineHost(int number) : number_(number) {}
  void DrawCell(int x, int y, char16_t unit, int cells) override {
    DrawCellIn(number_, x, y, wchar_t(unit), cells);
  }
  void NextLine() override {
    TextWindowRecord& r = vnx_text_windows[number_];
    r.cursor_x = 0;
    r.cursor_y += r.line_height;
    if (ScrollIfNeeded(number_)) InvalidateRect(r.window, nullptr, FALSE);
  }

 private:
  int number_;
};

void ShowScreenDepth() {
  char status[16];
  snprintf(status, sizeof status, "%d-bit color", vnx_bits_per_pixel);
  VNX_SetStatusText(status);
}

// Characters a line may hold: control characters other than those the input
// acts on (Tab, Enter, Backspace) would only put invisible bytes in the line.
bool Typeable(char16_t unit) { return unit >= 0x20 && unit != 0x7F; }

// Auto-reset: set when a unit lands in the ring, a recall is asked for or the
// input is cancelled. One line input waits at a time.
HANDLE LineInputEvent() {
  static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

// Sleeps until something for the line input happens, a message arrives for
// this thread, or `timeout_ms` passes (the cursor's next blink). On the worker
// a Stop or Exit wakes it as well.
void WaitForTyping(DWORD timeout_ms) {
  HANDLE typed = LineInputEvent();
  if (vnx_worker_thread && GetCurrentThreadId() == vnx_worker_thread_id) {
    VnxWaitForWork(typed, timeout_ms);
  } else {
    MsgWaitForMultipleObjectsEx(typed ? 1 : 0, &typed, timeout_ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

constexpr uint32_t kBlinkMs = 200;

// Keys the window's thread has not handled yet when the Enter is read were
// typed while the line waited: they are handled now, while the input still
// waits, so that they reach the ring for the next line. On the window's own
// thread directly; from another thread (the main window's dialogues, the
// worker idle meanwhile) through a sent message, bounded should that thread
// no longer pump.
void TakeTypedAhead(HWND window) {
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    TakeQueuedKeys(window);
    return;
  }
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, WM_VNX_TAKE_TYPED_AHEAD, 0, 0, SMTO_NORMAL, 1000, &answer);
}

}  // namespace

void WakeLineInput() {
  if (HANDLE e = LineInputEvent()) SetEvent(e);
}

bool AppendToRing(char16_t unit) {
  bool kept = vnx_typed_ring.Append(unit);
  WakeLineInput();
  return kept;
}

void VNX_Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintFormatted(format, args);
  va_end(args);
}

void PrintFormatted(const char* format, va_list args) {
  const int n = vnx_current_text_window;
  if (!IsOpenTextWindow(n) || !format) return;
  char text[4096];
  int length = vsnprintf(text, sizeof text, format, args);
  if (length < 0) return;
  if (length >= int(sizeof text)) {
    // Cut to the buffer; a character cut in half would turn the whole text
    // into the wrong code page, so end before it.
    text[TrimCutUtf8(text, sizeof text - 1)] = 0;
  }
  PrintTextTo(n, text);
}

void PrintTextTo(int number, const char* text) {
  if (!IsOpenTextWindow(number)) return;
  wchar_t wide[4097];
  int units = AnsiToWide(text, wide, int(sizeof wide / sizeof wide[0]));
  TextWindowRecord& r = vnx_text_windows[number];
  WriteLog(number, text);
  OutputSink sink{number, wide};
  int x = LayoutOutput(reinterpret_cast<const char16_t*>(wide), units, r.cursor_x, r.char_width, r.width, sink);
  r.cursor_x = x;
  InvalidateRect(r.window, nullptr, FALSE);
  VNX_DoEvents();
}

void VNX_Input(char* buffer) {
  const int n = vnx_current_text_window;
  if (!IsOpenTextWindow(n) || !buffer) return;
  if (vnx_quit.load()) {
    // Exit has begun: nobody will type the line (a prompt that follows a
    // cancelled one would otherwise hold the worker until it is terminated).
    buffer[0] = 0;
    return;
  }
  TextWindowRecord& r = vnx_text_windows[n];
  SetForegroundWindow(r.window);
  buffer[0] = 0;
  VNX_SetStatusText("Input text");
  // An Up or Ctrl+V that came with the previous line's Enter is stale now.
  vnx_recall_request.store(0);
  vnx_input_busy.store(n + 1);

  WindowLineHost host(n);
  LineEditor editor(CellCursor{&r.cursor_x, &r.cursor_y, &r.width, &r.char_width, &r.line_height}, &host);
  bool mark_visible = true;
  bool mark_due = true;
  uint32_t toggled = MillisecondClock();

  for (;;) {
    VNX_DoEvents();
    // Cancelled by the exit sequence or by closing the window: nothing more
    // may be drawn into it.
    if (vnx_input_busy.load() == 0 || vnx_quit.load() || !IsOpenTextWindow(n)) {
      // What was typed ahead belonged to the cancelled line.
      vnx_typed_ring.Clear();
      int mine = n + 1;
      vnx_input_busy.compare_exchange_strong(mine, 0);
      ShowScreenDepth();
      return;
    }
    char16_t unit = vnx_typed_ring.Take();
    if (unit == u'\t') unit = u' ';
    if (unit == u'\r') break;

    const int recall = vnx_recall_request.load();
    if (recall) {
      // The window's thread, the ring's one writer, replays or pastes behind
      // anything already typed and clears the request: a call on that thread,
      // a sent message from the main window's dialogues. Should that thread
      // not answer in time, the next pass asks again; a late answer finds the
      // request cleared and does nothing.
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(r.window, WM_VNX_RECALL, 0, 0, SMTO_NORMAL, 100, &answer);
    }

    if (unit == u'\b') {
      if (editor.Backspace()) mark_due = true;
    } else if (Typeable(unit)) {
      if (editor.Type(unit)) {
        mark_visible = true;
        mark_due = true;
      }
    }

    uint32_t now = MillisecondClock();
    if (now - toggled > kBlinkMs) {
      mark_visible = !mark_visible;
      mark_due = true;
      toggled = now;
    }
    if (mark_due) {
      editor.DrawMark(mark_visible);
      mark_due = false;
    }
    if (!unit && !recall) {
      // Nothing typed: sleep until the next character, message or blink.
      // With the main window's dialogues the characters arrive from the
      // worker's window without a message here; the ring's writer wakes us.
      const uint32_t since = MillisecondClock() - toggled;
      WaitForTyping(since > kBlinkMs ? 1 : DWORD(kBlinkMs + 1 - since));
    }
  }

  TakeTypedAhead(r.window);
  vnx_input_busy.store(0);
  editor.Finish();
  int i = 0;
  for (; i < editor.length() && i < 255; i++) vnx_last_line[i] = wchar_t(editor.text()[i]);
  vnx_last_line[i] = 0;
  WideToAnsi(vnx_last_line, buffer, 256);
  WriteLog(n, buffer);
  WriteLog(n, "\n");
  ShowScreenDepth();
}

void PasteToRing() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return;
  if (!OpenClipboard(nullptr)) return;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data) {
    const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (text) {
      // The clipboard's bytes are not ours: never read past their real size,
      // terminated or not.
      SIZE_T units = GlobalSize(data) / sizeof(wchar_t);
      for (SIZE_T i = 0; i < units; i++) {
        wchar_t u = text[i];
        if (u == 0 || u == L'\r' || u == L'\n') break;
        if (!AppendToRing(char16_t(u))) break;
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
}

bool AppendTypedUnit(wchar_t unit) { return AppendToRing(char16_t(unit)); }
int TypedUnitCount() { return int(vnx_typed_ring.Count()); }
int PendingRecall() { return vnx_recall_request.load(); }
void ClearTypedRing() { vnx_typed_ring.Clear(); }
