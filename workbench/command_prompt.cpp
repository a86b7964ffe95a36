// The "Cmd>" prompt: one typed command, run through messages to the windows
// that own the behaviour, so it works alike from any console and thread.
#include "core/platform.h"
#include "workbench/workbench.h"

#include "core/vornix_core.h"
#include "imgproc/imgproc.h"
#include "text/text_window.h"

#include <cstring>

int VNX_CommandPrompt() {
  VNX_Printf("Cmd>");
  char line[256] = "";  // stays empty when no console is open
  VNX_Input(line);
  // Exact, whole-line, case-sensitive names.
  if (strcmp(line, "exit") == 0) {
    PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, VK_ESCAPE, 0);
    Sleep(1);
    return 0;
  }
  if (strcmp(line, "start") == 0) {
    PostMessageW(VNXMAINWINDOW, WM_KEYDOWN, 'S', 0);
    return 0;
  }
  if (strcmp(line, "help") == 0) {
    VNX_Printf("Command list:exit help start ver color\n");
    return 0;
  }
  if (strcmp(line, "ver") == 0) {
    int n = vnx_current_text_window;
    if (IsOpenTextWindow(n)) PostMessageW(vnx_text_windows[n].window, WM_COMMAND, IDM_TW_ABOUT, 0);
    return 0;
  }
  if (strcmp(line, "color") == 0) {
    VNX_Printf("Red  :%3d\n", int((vnx_color >> 16) & 0xFF));
    VNX_Printf("Green:%3d\n", int((vnx_color >> 8) & 0xFF));
    VNX_Printf("Blue :%3d\n", int(vnx_color & 0xFF));
    VNX_Printf("vnx_tttc=%06x\n", unsigned(vnx_tttc));
    VNX_Printf("vnx_tc=%06x\n", unsigned(vnx_tc));
    return 0;
  }
  VNX_Printf("Invalid command\n");
  return 1;
}
