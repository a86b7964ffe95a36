// Placeholders for text-window functions not written yet. Remove each one as
// its real implementation lands; delete this file when it is empty.
#include "core/platform.h"
#include "text/text_window.h"

int VNX_StartLog(int) { return 3; }
int VNX_StopLog(int) { return 2; }
int VNX_CopyLog(int) { return 4; }
void VNX_CloseAllLogs() {}
HMENU BuildTextWindowMenu(int) { return CreatePopupMenu(); }
int VNX_CommandPrompt() { return 1; }
void PrintWindowReport(int) {}
