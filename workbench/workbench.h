// The image workbench's commands that span the window modules: the main
// window's commands, the image window's tool menu, the console's command
// prompt and the window report. They sit above text, image, imgproc and
// boxes, which know nothing of them: VnxRegisterWorkbench registers every
// module's window kind with the core and hands the modules these commands.
#pragma once

#include "core/platform.h"

// Registers the window kinds (image, text, input box, button box), the
// drawing state and the workbench's own commands, in that order; call it
// before VnxEntry (or VnxInitTables in a test). Calling it again does nothing.
void VnxRegisterWorkbench();

// ---- main window ----
// Main thread, application idle. The three console dialogues.
void ImageWindowDialogue();
void InputBoxDialogue();
void ButtonBoxDialogue();
// Window Info., Text Window, Image Window, Input Box, Button Box and Paste:
// false for another identifier.
bool RunMainWindowCommand(int id);
// Each picture file dropped on the main window opens in a new image window.
void OpenFilesDroppedOnMainWindow(HDROP drop);

// ---- image window: the tool menu ----
// Tool menu identifiers (the image menu's are in image/image.h, the colour
// readings' in imgproc/colour_readings.h, the drawing commands' in
// imgproc/imgproc.h).
enum {
  IDM_IW_COLOUR_CHANGE = 1031,
  IDM_IW_TEST_RGB = 1053,
  IDM_IW_TEST_HSV = 1054,
  IDM_IW_TEST_YCRCB = 1055,
  IDM_IW_INVERT = 1058,
  IDM_IW_FLIP_HORZ = 1059,
  IDM_IW_FLIP_VERT = 1060,
  IDM_IW_ROTATE_RIGHT = 1061,
  IDM_IW_ROTATE_LEFT = 1062,
  IDM_IW_SIZE_50 = 1063,
  IDM_IW_SIZE_70 = 1064,
  IDM_IW_SIZE_141 = 1065,
  IDM_IW_SIZE_200 = 1066,
  IDM_IW_TEST_YUV = 1067,
  IDM_IW_TEST_YIQ = 1068,
  IDM_IW_TEST_GREY = 1071,
  IDM_IW_TT_DRAW = 1048,
  IDM_IW_TT_FONT = 1049,
};
HMENU BuildImageToolMenu(unsigned n);
// The commands of the tool menu, drawing included. Returns false for an
// identifier that is not one of them.
bool RunImageToolCommand(HWND window, int n, int id);

// ---- consoles ----
// The "Cmd>" prompt: one typed command.
int VNX_CommandPrompt();
// Prints the window report into text window `number` and puts the layout
// source on the clipboard.
void PrintWindowReport(int number);
