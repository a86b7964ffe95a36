// Helpers shared by the text window tests: reading a window's off-screen
// bitmap and reusing windows between cases.
#pragma once

#include "support/test_runtime.h"
#include "text/text_window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The off-screen bitmap of a text window, copied out as 0xRRGGBB words.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> p;
  uint32_t At(int x, int y) const { return p[size_t(y) * size_t(width) + size_t(x)]; }
  // True when any pixel in [x0, x1) × [y0, y1) is not black.
  bool AnyLit(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (At(x, y) != 0) return true;
    return false;
  }
  bool AllBlack(int x0, int y0, int x1, int y1) const { return !AnyLit(x0, y0, x1, y1); }
  bool RowEquals(int y, const Pixels& other, int other_y) const {
    for (int x = 0; x < width; x++)
      if (At(x, y) != other.At(x, other_y)) return false;
    return true;
  }
};

inline Pixels CaptureTextBitmap(int n) {
  const TextWindowRecord& r = vnx_text_windows[n];
  Pixels out;
  out.width = r.width;
  out.height = r.height;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.width;
  bi.bmiHeader.biHeight = -r.height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(r.memory_dc);
  HGDIOBJ old = SelectObject(dc, dib);
  BitBlt(dc, 0, 0, r.width, r.height, r.memory_dc, 0, 0, SRCCOPY);
  GdiFlush();
  const uint32_t* words = static_cast<const uint32_t*>(bits);
  out.p.assign(words, words + size_t(r.width) * size_t(r.height));
  for (uint32_t& w : out.p) w &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  return out;
}

inline void ResizeTextClient(int n, int width, int height) {
  HWND w = vnx_text_windows[n].window;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(w, GWL_STYLE)), FALSE, 0);
  SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Text window n, current, with a cleared client area of width × height,
// the cursor home and white on black. Under Wine without a window manager
// every destroyed window costs seconds, so an open window is reused: a
// resize clears it.
inline bool FreshTextWindow(int n, int width, int height) {
  if (!vnx_text_windows[n].in_use) return VNX_OpenTextWindow(n, 0, 0, width, height) == 0;
  VNX_SelectTextWindow(n);
  ResizeTextClient(n, width + 1, height);
  ResizeTextClient(n, width, height);
  VNX_PushTextColours(0xFFFFFF, 0x000000);
  return vnx_text_windows[n].width == width && vnx_text_windows[n].height == height &&
         vnx_text_windows[n].cursor_x == 0 && vnx_text_windows[n].cursor_y == 0;
}

inline void SetCtrlState(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Steps run from a thread timer while VNX_Input pumps this thread. A timer
// message comes only when nothing else is queued, so by then every posted
// key has reached the ring. One step per tick, each once its condition holds.
class Script {
 public:
  using Cond = std::function<bool()>;
  using Act = std::function<void()>;
  void Then(Cond ready, Act act) { steps_.push_back({std::move(ready), std::move(act)}); }
  void Then(Act act) { Then([] { return true; }, std::move(act)); }
  void Start() {
    current_ = this;
    next_ = 0;
    started_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 5, Tick);
  }
  void Stop() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool Finished() const { return next_ == steps_.size(); }
  bool TimedOut() const { return timed_out_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current_;
    if (!s) return;
    if (GetTickCount() - s->started_ > 20000) {
      // A stuck input would hang the program: cancel it and fail.
      s->timed_out_ = true;
      vnx_input_busy.store(0);
      return;
    }
    if (s->next_ < s->steps_.size() && s->steps_[s->next_].first()) s->steps_[s->next_++].second();
  }
  std::vector<std::pair<Cond, Act>> steps_;
  size_t next_ = 0;
  UINT_PTR timer_ = 0;
  DWORD started_ = 0;
  bool timed_out_ = false;
  static inline Script* current_ = nullptr;
};


// Posts `answer` (carriage returns included) as typed characters to the
// console as soon as a line input waits there. One-shot; call before the
// action that asks.
inline std::wstring& PendingAnswer() {
  static std::wstring answer;
  return answer;
}
inline UINT_PTR& AnswerTimer() {
  static UINT_PTR timer = 0;
  return timer;
}
inline void CALLBACK TypePendingAnswer(HWND, UINT, UINT_PTR, DWORD) {
  int busy = vnx_input_busy.load();
  if (busy == 0) return;
  KillTimer(nullptr, AnswerTimer());
  AnswerTimer() = 0;
  for (wchar_t c : PendingAnswer()) PostMessageW(vnx_text_windows[busy - 1].window, WM_CHAR, c, 0);
}
inline void AnswerWhenAsked(const std::wstring& answer) {
  PendingAnswer() = answer;
  if (AnswerTimer()) KillTimer(nullptr, AnswerTimer());
  AnswerTimer() = SetTimer(nullptr, 0, 5, TypePendingAnswer);
}

// What a message box said; it is closed with OK.
struct SeenBox {
  bool shown = false;
  std::string caption, text;
};
inline SeenBox& LastSeenBox() {
  static SeenBox seen;
  return seen;
}
inline UINT_PTR& BoxTimer() {
  static UINT_PTR timer = 0;
  return timer;
}
inline BOOL CALLBACK FindOwnDialog(HWND w, LPARAM found) {
  wchar_t cls[16];
  GetClassNameW(w, cls, 16);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }
  return TRUE;
}
inline void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  // Only this thread's windows: other programs share the display.
  EnumThreadWindows(GetCurrentThreadId(), FindOwnDialog, reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  KillTimer(nullptr, BoxTimer());
  BoxTimer() = 0;
  LastSeenBox().shown = true;
  LastSeenBox().caption = WindowTextOf(box);
  LastSeenBox().text = WindowTextOf(GetDlgItem(box, 0xFFFF));
  EndDialog(box, IDOK);
}
// Runs `action`; a message box it shows on this thread is read and closed.
template <typename Action>
SeenBox WithMessageBox(Action action) {
  LastSeenBox() = SeenBox{};
  BoxTimer() = SetTimer(nullptr, 0, 10, AnswerBox);
  action();
  if (BoxTimer()) KillTimer(nullptr, BoxTimer());
  BoxTimer() = 0;
  return LastSeenBox();
}

// Writes a window's bitmap to a BMP file, for looking at a failure.
inline void SaveTextBitmap(int n, const char* path) {
  Pixels p = CaptureTextBitmap(n);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = p.width;
  ih.biHeight = -p.height;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = DWORD(fh.bfOffBits + p.p.size() * 4);
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&ih, sizeof ih, 1, f);
  fwrite(p.p.data(), 4, p.p.size(), f);
  fclose(f);
}
