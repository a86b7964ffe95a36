// The text window's context menu and its commands.
#include "core/platform.h"
#include "text/text_window.h"

#include "core/vornix_core.h"
#include "text/text_private.h"

void ShowTextWindowMenu(int number) {
  (void)number;
}

void RunTextWindowCommand(int number, int id) {
  switch (id) {
    case IDM_TW_SELECT:
      VNX_SelectTextWindow(number);
      break;
    case IDM_TW_DESTROY:
      VNX_CloseTextWindow(number);
      break;
    default:
      break;
  }
}
