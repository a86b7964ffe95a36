// The text window's context menu and its commands.
#include "core/platform.h"
#include "text/text_window.h"

#include "core/vornix_core.h"
#include "text/text_private.h"

#include <cstdio>
#include <cstring>

// Builds a fresh menu for window `number`; a closed number reads log state 0, so every item gets
// flag 0. Flag 8 goes on Select while this window is current, on Start Log while logging (state
// 1), and on Stop Log while paused (state 2).
HMENU BuildTextWindowMenu(int number) {
  HMENU menu = CreatePopupMenu();
  const bool open = IsOpenTextWindow(number);
  const int log = open ? vnx_text_windows[number].log_state : 0;
  InsertMenuText(menu, 0, open && vnx_current_text_window == number ? 8 : 0, IDM_TW_SELECT, "&Select\tCtrl+S");
  InsertMenuText(menu, 1, 0, IDM_WINDOW_INFO, "&Window Info.\tCtrl+W");
  InsertMenuText(menu, 2, 0, IDM_TW_COMMAND, "Command");
  InsertMenuSeparator(menu, 3);
  InsertMenuText(menu, 4, log == 1 ? 8 : 0, IDM_TW_START_LOG, "Start Log");
  InsertMenuText(menu, 5, log == 2 ? 8 : 0, IDM_TW_STOP_LOG, "Stop Log");
  char copy[64];
  // The label shows only the instance and window number; the file BuildLogFileName actually
  // creates also carries a timestamp.
  snprintf(copy, sizeof copy, "&Copy VORNIX%d%d.LOG\tCtrl+C", vnx_instance, number);
  InsertMenuText(menu, 6, 0, IDM_TW_COPY_LOG, copy);
  InsertMenuSeparator(menu, 7);
  InsertMenuText(menu, 8, 0, IDM_TW_ABOUT, "&About VORNIX\tCtrl+A");
  InsertMenuSeparator(menu, 9);
  InsertMenuText(menu, 10, 0, IDM_TW_DESTROY, "&Destroy\tCtrl+Q");
  return menu;
}

void ShowTextWindowMenu(int number) {
  // A waiting line input or a picking tool owns the mouse and keys meanwhile.
  if (vnx_input_busy.load() || vnx_picking.load()) return;
  // Checked after the busy flags, so a closed number shows nothing.
  if (!IsOpenTextWindow(number)) return;
  TrackMenuAtCursor(vnx_text_windows[number].window, BuildTextWindowMenu(number));
}

// The banner goes to the window that asked, whichever console is current.
static void PrintBanner(int number) {
  char banner[64];
  // Passing one less than the buffer size leaves room for the line feed appended next.
  WideToAnsi(vnx_banner, banner, sizeof banner - 1);
  strcat(banner, "\n");
  PrintTextTo(number, banner);
}

// Ids arrive from the menu or from the Ctrl shortcuts that OnKeyDown posts as WM_COMMAND. Unknown
// ids, and hooks left unset, do nothing. Log results are dropped here.
void RunTextWindowCommand(int number, int id) {
  switch (id) {
    case IDM_TW_SELECT:
      VNX_SelectTextWindow(number);
      break;
    case IDM_WINDOW_INFO:
      if (vnx_text_window_hooks.windowReport) vnx_text_window_hooks.windowReport(number);
      break;
    case IDM_TW_COMMAND:
      if (vnx_text_window_hooks.commandPrompt) vnx_text_window_hooks.commandPrompt();
      break;
    case IDM_TW_START_LOG:
      VNX_StartLog(number);
      break;
    case IDM_TW_STOP_LOG:
      VNX_StopLog(number);
      break;
    case IDM_TW_COPY_LOG:
      VNX_CopyLog(number);
      break;
    case IDM_TW_ABOUT:
      PrintBanner(number);
      break;
    case IDM_TW_DESTROY:
      VNX_CloseTextWindow(number);
      break;
    default:
      break;
  }
}
