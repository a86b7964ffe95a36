// Placeholders for text-window functions not written yet. Remove each one as
// its real implementation lands; delete this file when it is empty.
#include "core/platform.h"
#include "text/text_window.h"

TextWindowRecord vnx_text_windows[256];
int vnx_current_text_window = 0;

void ResetTextTables() {
  for (auto& r : vnx_text_windows) r.in_use = 0;
}
int VNX_OpenTextWindow(int, int, int, int, int) { return 0; }
int VNX_CloseTextWindow(int) { return 1; }
int VNX_SelectTextWindow(int) { return 1; }
void EnsureTextWindow() {}
void VNX_PushTextColours(int, int) {}
void VNX_PopTextColours() {}
int FindTextWindow(HWND) { return -1; }
int ScrollIfNeeded(int) { return 0; }
void DrawCell(HDC, int, int, wchar_t, int) {}
LRESULT CALLBACK TextWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
void VNX_Printf(const char*, ...) {}
void VNX_Input(char* buffer) { buffer[0] = 0; }
void PasteToRing() {}
int VNX_StartLog(int) { return 3; }
int VNX_StopLog(int) { return 2; }
int VNX_CopyLog(int) { return 4; }
void VNX_CloseAllLogs() {}
HMENU BuildTextWindowMenu(int) { return CreatePopupMenu(); }
int VNX_CommandPrompt() { return 1; }
void PrintWindowReport(int) {}
