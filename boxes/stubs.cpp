// Placeholders for box functions not written yet. Remove each one as its real
// implementation lands; delete this file when it is empty.
#include "core/platform.h"
#include "boxes/boxes.h"

HWND vnx_input_box = nullptr;
int vnx_input_items = 0;
int vnx_label_width = 80;
int vnx_edit_width = 70;
HWND vnx_input_labels[30];
HWND vnx_input_edits[30];
char* vnx_input_values[30];
void VNX_OpenInputBox(int, int, int) {}
void VNX_CloseInputBox() {}
void VNX_SetInputBoxTitle(int, const char*) {}
void VNX_ResizeInputBox(int, int) {}
const char* VNX_GetInputBoxValue(int) { return ""; }
LRESULT CALLBACK InputBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

HWND vnx_button_box = nullptr;
int vnx_button_count = 0;
int vnx_button_columns = 0;
int vnx_button_rows = 0;
int vnx_button_width = 98;
int vnx_button_height = 26;
HWND vnx_button_windows[256];
int vnx_button_pressed[256];
void VNX_OpenButtonBox(int, int, int, int) {}
void VNX_CloseButtonBox() {}
void VNX_SetButtonBoxTitle(int, const char*) {}
void VNX_ResizeButtonBox(int, int) {}
LRESULT CALLBACK ButtonBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
