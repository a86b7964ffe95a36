// The input box (labelled edit fields) and the button box (counted buttons).
// Both live on the worker thread.
#pragma once

#include "core/platform.h"

// ---- input box ----
extern HWND vnx_input_box;
extern int vnx_input_items;
extern int vnx_label_width;
extern int vnx_edit_width;
extern HWND vnx_input_labels[30];
extern HWND vnx_input_edits[30];
extern char* vnx_input_values[30];

enum { IDM_IB_DESTROY = 1023, IDM_IB_RENAME = 1056 };

void VNX_OpenInputBox(int x, int y, int items);
void VNX_CloseInputBox();
void VNX_SetInputBoxTitle(int item, const char* text);
void VNX_ResizeInputBox(int label_width, int edit_width);
const char* VNX_GetInputBoxValue(int item);   // "" for an item out of range
LRESULT CALLBACK InputBoxProc(HWND, UINT, WPARAM, LPARAM);
HMENU BuildInputBoxRenameMenu();   // "Rename" (1056): right click in the box
HMENU BuildInputBoxFrameMenu();    // "Destroy" (1023): right click on the frame
int InputBoxRenameTarget();        // the item of the last right click
// Asks for a new label on the console; an empty answer changes nothing.
void RenameInputBoxItem(int item);

// ---- button box ----
extern HWND vnx_button_box;
extern int vnx_button_count;
extern int vnx_button_columns;
extern int vnx_button_rows;
extern int vnx_button_width;
extern int vnx_button_height;
extern HWND vnx_button_windows[256];
extern int vnx_button_pressed[256];

enum { IDM_BB_DESTROY = 1050, IDM_BB_RENAME = 1057 };

void VNX_OpenButtonBox(int x, int y, int columns, int rows);
void VNX_CloseButtonBox();
void VNX_SetButtonBoxTitle(int index, const char* text);
void VNX_ResizeButtonBox(int width, int height);
LRESULT CALLBACK ButtonBoxProc(HWND, UINT, WPARAM, LPARAM);
HMENU BuildButtonBoxRenameMenu();  // "Rename" (1057): right click between buttons
HMENU BuildButtonBoxFrameMenu();   // "&Destroy\tCtrl+Q" (1050): right click on the frame
int ButtonBoxRenameTarget();       // the button of the last right click
// Asks for a new caption on the console; an empty answer keeps the caption.
void RenameButton(int index);

// ---- requests: the main thread asks the worker ----
// Each opens its box anew (closing one that is open) and waits for the
// answer; see VnxPostRequest for REQ_NOT_SERVED.
int RequestOpenInputBox(int items);
int RequestOpenButtonBox(int columns, int rows);

// Registers the input box's and the button box's kinds with the core.
void RegisterBoxWindows();
