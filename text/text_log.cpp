// Log files of the text windows: start, pause, copy to the clipboard, close.
// Output and input write to a log from whichever thread prints, and the exit
// sequence closes every log from the main thread, so the log fields are
// guarded by one lock (never held across a message box, which pumps).
#include "core/platform.h"
#include "text/text_window.h"

#include "core/vornix_core.h"
#include "text/text_private.h"

#include <cstdio>
#include <cwchar>

namespace {

SRWLOCK g_log_lock = SRWLOCK_INIT;

class LogLock {
 public:
  LogLock() { AcquireSRWLockExclusive(&g_log_lock); }
  ~LogLock() { ReleaseSRWLockExclusive(&g_log_lock); }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
};

// Closes the record's log; the lock is held by the caller.
void CloseLocked(TextWindowRecord& r) {
  if (r.log_file) fclose(r.log_file);
  r.log_file = nullptr;
  r.log_state = 0;
}

}  // namespace

void WriteLog(int number, const char* text) {
  if (!IsOpenTextWindow(number)) return;
  LogLock hold;
  TextWindowRecord& r = vnx_text_windows[number];
  if (r.log_state == 1 && r.log_file) fputs(text, r.log_file);
}

void CloseLog(int number) {
  if (number < 0 || number >= 256) return;
  LogLock hold;
  CloseLocked(vnx_text_windows[number]);
}

int BuildLogFileName(int number, wchar_t* name, int capacity) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  int n = swprintf(name, size_t(capacity), L"%lsVORNIX%d%d-%d%02d%02d-%02d%02d%02d.LOG", vnx_log_folder, vnx_instance,
                   number, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return n > 0 && n < capacity ? 0 : 1;
}

int VNX_StartLog(int number) {
  if (!IsOpenTextWindow(number)) return 3;
  {
    LogLock hold;
    TextWindowRecord& r = vnx_text_windows[number];
    if (r.log_state == 1) return 1;
    if (r.log_state == 2) {  // resume: the same file continues
      r.log_state = 1;
      return 0;
    }
    wchar_t name[400];
    // Text mode: line feeds reach the disk as CR LF, which the copy relies on.
    FILE* file = BuildLogFileName(number, name, 400) == 0 ? _wfopen(name, L"w+t") : nullptr;
    if (file) {
      r.log_file = file;
      r.log_state = 1;
      return 0;
    }
  }
  MessageBoxW(nullptr, L"Can't create log file!", L"Error", MB_OK);
  return 2;
}

int VNX_StopLog(int number) {
  if (!IsOpenTextWindow(number)) return 2;
  LogLock hold;
  TextWindowRecord& r = vnx_text_windows[number];
  if (r.log_state == 0) return 1;
  r.log_state = 2;  // the file stays open; nothing is written while paused
  return 0;
}

int VNX_CopyLog(int number) {
  if (!IsOpenTextWindow(number)) return 4;
  TextWindowRecord& r = vnx_text_windows[number];
  if (!OpenClipboard(r.window)) return 1;
  bool no_memory = false;
  bool refused = false;  // the clipboard would not take the text
  {
    LogLock hold;
    if (r.log_state == 0 || !r.log_file) {
      CloseClipboard();  // the clipboard keeps what it had
      return 2;
    }
    EmptyClipboard();
    fflush(r.log_file);
    fseek(r.log_file, 0, SEEK_END);
    long size = ftell(r.log_file);
    if (size < 0) size = 0;
    fseek(r.log_file, 0, SEEK_SET);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size) + 1);
    char* text = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr;
    if (!text) {
      if (memory) GlobalFree(memory);
      no_memory = true;
    } else {
      // Reading in text mode gives line feeds; each goes out as CR LF again,
      // so the copy is the file's bytes. A stray end-of-file byte or a file
      // shorter than it said only ends the copy early.
      long written = 0;
      int c;
      while (written < size && (c = fgetc(r.log_file)) != EOF) {
        if (c == '\n') {
          if (written + 2 > size) break;
          text[written++] = '\r';
          text[written++] = '\n';
        } else {
          text[written++] = char(c);
        }
      }
      text[written] = 0;
      GlobalUnlock(memory);
      if (!SetClipboardData(CF_TEXT, memory)) {
        GlobalFree(memory);
        refused = true;
      }
    }
    fseek(r.log_file, 0, SEEK_END);
  }
  if (no_memory) {
    CloseClipboard();
    VNX_Pause("No enough memory (copy log)");
    return 3;
  }
  CloseClipboard();
  return refused ? 1 : 0;
}

void VNX_CloseAllLogs() {
  LogLock hold;
  for (TextWindowRecord& r : vnx_text_windows)
    if (r.in_use && r.log_state != 0) CloseLocked(r);
}
