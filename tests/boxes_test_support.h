// Helpers shared by the input box and button box tests: reading child
// rectangles, and answering the modal menus and message boxes that a click
// opens on the test's own thread (they run their own message loops, so a
// thread timer does the answering from inside them).
#pragma once

#include "support/test_runtime.h"
#include "text/text_window.h"

#include <string>
#include <vector>

namespace boxes_test {

inline RECT WorkArea() {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// A child's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline LPARAM ClientPoint(int x, int y) { return MAKELPARAM(x, y); }

struct SeenItem {
  UINT id;
  std::string text;
};

// What the modal-window answerer saw.
struct Seen {
  bool shown = false;
  std::string caption;             // message box caption
  std::string text;                // message box text
  std::vector<SeenItem> items;     // menu items
};

namespace detail {
inline Seen g_seen;
inline int g_choose = 0;           // menu: 0 cancel, n > 0 choose item n (1-based)
inline const wchar_t* g_class = L"#32768";
inline UINT_PTR g_timer = 0;
inline int g_ticks = 0;

struct FindOwn {
  const wchar_t* cls;
  HWND found;
};

inline BOOL CALLBACK FindOwnStep(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindOwn*>(lp);
  wchar_t name[64];
  GetClassNameW(w, name, 64);
  if (wcscmp(name, f->cls) == 0 && IsWindowVisible(w)) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}

// Only this thread's windows: other programs may share the display.
inline HWND FindOwnVisible(const wchar_t* cls) {
  FindOwn find{cls, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOwnStep, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

inline void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD) {
  if (++g_ticks > 200) {  // nothing appeared: stop looking
    KillTimer(nullptr, g_timer);
    return;
  }
  HWND w = FindOwnVisible(g_class);
  if (!w) return;
  KillTimer(nullptr, g_timer);
  g_seen.shown = true;
  if (wcscmp(g_class, L"#32768") == 0) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(w, 0x01E1 /* MN_GETHMENU */, 0, 0));
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; i++) {
      wchar_t text[128] = L"";
      GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
      SeenItem item{GetMenuItemID(menu, i), std::string()};
      char utf8[512];
      int m = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
      item.text = m > 0 ? std::string(utf8) : std::string();
      g_seen.items.push_back(item);
    }
    if (g_choose > 0) {
      for (int i = 0; i < g_choose; i++) PostMessageW(w, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(w, WM_KEYDOWN, VK_RETURN, 0);
    } else {
      EndMenu();
    }
  } else {
    g_seen.caption = WindowTextOf(w);
    g_seen.text = WindowTextOf(GetDlgItem(w, 0xFFFF));
    EndDialog(w, IDOK);
  }
}

inline void Arm(const wchar_t* cls, int choose) {
  g_seen = Seen{};
  g_choose = choose;
  g_class = cls;
  g_ticks = 0;
  g_timer = SetTimer(nullptr, 0, 20, Answer);
}
}  // namespace detail

// Runs `trigger` (which should post or send what opens a popup menu, and pump);
// the menu is cancelled (choose = 0) or its item `choose` (1-based) is chosen.
template <typename Trigger>
Seen WithPopupMenu(int choose, Trigger trigger) {
  detail::Arm(L"#32768", choose);
  trigger();
  KillTimer(nullptr, detail::g_timer);
  return detail::g_seen;
}

// Runs `trigger`; a message box that it shows is read and closed with OK.
template <typename Trigger>
Seen WithMessageBox(Trigger trigger) {
  detail::Arm(L"#32770", 0);
  trigger();
  KillTimer(nullptr, detail::g_timer);
  return detail::g_seen;
}

// Types `answer` and Enter into the console as soon as a line input waits
// there (characters typed before that are not kept). Call before the action
// that asks; the answer goes in from a thread timer inside the input's pump.
// A carriage return inside `answer` separates lines typed ahead for the inputs
// that follow. `before`, when given, runs just before the typing.
namespace detail {
inline std::wstring g_answer;
inline void (*g_before)() = nullptr;
inline UINT_PTR g_answer_timer = 0;
inline void CALLBACK TypeAnswer(HWND, UINT, UINT_PTR, DWORD) {
  int busy = vnx_input_busy.load();
  if (busy == 0) return;
  HWND console = vnx_text_windows[busy - 1].window;
  KillTimer(nullptr, g_answer_timer);
  g_answer_timer = 0;
  if (g_before) g_before();
  for (wchar_t c : g_answer) PostMessageW(console, WM_CHAR, c, 1);
  PostMessageW(console, WM_CHAR, L'\r', 1);
}
}  // namespace detail

inline void AnswerNextLineInput(const std::wstring& answer, void (*before)() = nullptr) {
  detail::g_answer = answer;
  detail::g_before = before;
  if (detail::g_answer_timer) KillTimer(nullptr, detail::g_answer_timer);
  detail::g_answer_timer = SetTimer(nullptr, 0, 10, detail::TypeAnswer);
}

inline void StopAnswering() {
  if (detail::g_answer_timer) KillTimer(nullptr, detail::g_answer_timer);
  detail::g_answer_timer = 0;
}

}  // namespace boxes_test
