// Text windows (consoles): table, output, line input, menu and logs. All
// windows live on the worker thread.
#pragma once

#include "core/platform.h"

#include <cstdarg>
#include <cstdio>

struct TextWindowRecord {
  int in_use;
  int width;
  int height;
  int cursor_x;
  int cursor_y;
  int char_width;
  int line_height;
  int text_colour;        // 0xRRGGBB
  int background_colour;  // 0xRRGGBB
  int saved_text[8];
  int saved_background[8];
  HWND window;
  HDC memory_dc;
  HDC window_dc;
  HBITMAP bitmap;
  HBITMAP previous_bitmap;
  int log_state;          // 0 none, 1 logging, 2 paused
  FILE* log_file;
};

extern TextWindowRecord vnx_text_windows[256];
extern int vnx_current_text_window;

// Text window menu commands.
enum {
  IDM_TW_ABOUT = 1020,
  IDM_TW_START_LOG = 1024,
  IDM_TW_STOP_LOG = 1025,
  IDM_TW_COMMAND = 1029,
  IDM_TW_COPY_LOG = 1030,
  IDM_TW_DESTROY = 1006,
  IDM_TW_SELECT = 1069,
  // 1045 (Window Info.) shared with the main window: IDM_WINDOW_INFO
};

// Start-up: clear the in-use words and the last typed line.
void ResetTextTables();

// True for an open text window number.
bool IsOpenTextWindow(int number);
int VNX_OpenTextWindow(int number, int x, int y, int width, int height);
int VNX_CloseTextWindow(int number);
int VNX_SelectTextWindow(int number);
// On the calling thread, the one of the library's windows: keeps the current
// console when it is open (and brings it forward), else opens text window 0
// centred on the screen. (The main window's dialogues instead ask the worker
// for console 0 and make it current, whatever was current.)
void EnsureTextWindow();
void VNX_PushTextColours(int text, int background);
void VNX_PopTextColours();
int FindTextWindow(HWND window);
int ScrollIfNeeded(int number);
void DrawCell(HDC dc, int x, int y, wchar_t character, int cells);
LRESULT CALLBACK TextWindowProc(HWND, UINT, WPARAM, LPARAM);

#ifdef __MINGW_PRINTF_FORMAT
#define VNX_PRINTF_CHECK __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)))
#else
#define VNX_PRINTF_CHECK
#endif
// Output longer than 4095 bytes is cut there.
void VNX_Printf(const char* format, ...) VNX_PRINTF_CHECK;
// VNX_Printf with the arguments in a va_list: formats into the current text
// window, cutting text beyond 4095 bytes before a character it would split.
void PrintFormatted(const char* format, va_list args);
void VNX_Input(char* buffer);
void PasteToRing();
// Wakes a waiting line input, on whichever thread it runs, to look at its
// ring and at vnx_input_busy again. Whoever cancels an input calls it.
void WakeLineInput();

// Logs and the menu.
int VNX_StartLog(int number);
int VNX_StopLog(int number);
int VNX_CopyLog(int number);
void VNX_CloseAllLogs();
HMENU BuildTextWindowMenu(int number);

// What the consoles hand to the commands above them: Window Info. (the
// window report into console `number`) and Command (the "Cmd>" prompt); set
// once at registration, a null one does nothing.
struct TextWindowHooks {
  void (*windowReport)(int number);
  int (*commandPrompt)();
};
extern TextWindowHooks vnx_text_window_hooks;

// ---- requests: the main thread asks the worker ----
// Opens text window `number` (or brings it forward when it is open); see
// VnxPostRequest for REQ_NOT_SERVED.
int RequestOpenTextWindow(int number);

// Registers the text windows' kind with the core.
void RegisterTextWindows();
