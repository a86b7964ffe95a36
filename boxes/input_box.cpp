// The input box: labelled one-line fields whose values the application reads.
// A value is taken from its field when the field loses the focus or Enter is
// pressed in it, so the application never sees half-typed text.
#include "core/platform.h"

#include "boxes/boxes.h"
#include "boxes/boxes_private.h"
#include "boxes/pure/box_layout.h"
#include "core/vornix_core.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

// Input box state: written on the worker thread by the API calls and the box
// procedure; the application reads the values on that thread too.
HWND vnx_input_box = nullptr;
int vnx_input_items = 0;
int vnx_label_width = 80;
int vnx_edit_width = 70;
HWND vnx_input_labels[30];
HWND vnx_input_edits[30];
char* vnx_input_values[30];

namespace {

constexpr int kValueBytes = 256;
constexpr int kFirstLabelId = 1100;  // no child may use IDOK (1): Enter must arrive as a bare command 1
constexpr int kFirstEditId = 1200;

// Worker thread.
HWND g_focused_edit = nullptr;
int g_sizing_edge = box_layout::kEdgeNone;
int g_rename_target = 0;

int ItemOfEdit(HWND edit) {
  if (!edit) return -1;
  for (int i = 0; i < vnx_input_items; i++)
    if (vnx_input_edits[i] == edit) return i;
  return -1;
}

void StoreValue(int item) {
  if (item < 0 || item >= vnx_input_items || !vnx_input_values[item]) return;
  wchar_t text[256];
  if (!GetWindowTextW(vnx_input_edits[item], text, 256)) text[0] = 0;
  WideToAnsi(text, vnx_input_values[item], kValueBytes);
}

void FreeValues() {
  for (char*& v : vnx_input_values) {
    delete[] v;
    v = nullptr;
  }
}

void ForgetControls() {
  for (int i = 0; i < 30; i++) vnx_input_labels[i] = vnx_input_edits[i] = nullptr;
  g_focused_edit = nullptr;
}

void LayOutInputBox() {
  for (int i = 0; i < vnx_input_items; i++) {
    if (vnx_input_labels[i])
      SetWindowPos(vnx_input_labels[i], nullptr, 0, 0, vnx_label_width, box_layout::kControlHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (vnx_input_edits[i]) {
      box_layout::Point p = box_layout::EditOrigin(i, vnx_label_width);
      SetWindowPos(vnx_input_edits[i], nullptr, p.x, p.y, vnx_edit_width, box_layout::kControlHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

// SS_SIMPLE labels do not erase behind shorter text; blank the old text first.
void SetLabelText(int item, const wchar_t* text) {
  SetWindowTextW(vnx_input_labels[item], L"                    ");
  SetWindowTextW(vnx_input_labels[item], text);
}

void OnCommand(HWND box, WPARAM wp, LPARAM lp) {
  int id = LOWORD(wp);
  int code = HIWORD(wp);
  HWND control = reinterpret_cast<HWND>(lp);
  if (control) {
    int item = ItemOfEdit(control);
    if (item < 0) return;
    if (code == EN_SETFOCUS)
      g_focused_edit = control;
    else if (code == EN_KILLFOCUS)
      StoreValue(item);
    return;
  }
  if (id == IDOK) {
    StoreValue(ItemOfEdit(g_focused_edit));  // Enter in a field
  } else if (id == IDM_IB_DESTROY) {
    if (box == vnx_input_box) VNX_CloseInputBox();
  } else if (id == IDM_IB_RENAME) {
    RenameInputBoxItem(g_rename_target);
  }
}

void OnActivate(HWND box, WPARAM wp) {
  // Focus moves to the remembered field only when the box becomes active:
  // taking it while losing activation could pull activation back.
  if (LOWORD(wp) != WA_INACTIVE) {
    HWND target = g_focused_edit ? g_focused_edit : vnx_input_edits[0];
    if (target && IsChild(box, target)) SetFocus(target);
  }
  if (vnx_input_edits[0] && IsChild(box, vnx_input_edits[0])) SendMessageW(vnx_input_edits[0], EM_SETSEL, 0, -1);
}

// The height is fixed: only the left or right edge may move.
void OnSizing(HWND box, WPARAM edge, RECT* proposed) {
  RECT now;
  GetWindowRect(box, &now);
  proposed->top = now.top;
  proposed->bottom = now.bottom;
  g_sizing_edge = int(edge);
}

void OnSize(WPARAM kind, int width) {
  if (kind == SIZE_MINIMIZED) return;  // a zero width would wipe out both widths
  box_layout::WidthsForClient(width, g_sizing_edge, &vnx_label_width, &vnx_edit_width);
  LayOutInputBox();
}


}  // namespace

HMENU BuildInputBoxRenameMenu() { return BuildOneItemMenu(IDM_IB_RENAME, "Rename"); }

HMENU BuildInputBoxFrameMenu() { return BuildOneItemMenu(IDM_IB_DESTROY, "Destroy"); }

int InputBoxRenameTarget() { return g_rename_target; }

void VNX_OpenInputBox(int x, int y, int items) {
  if (vnx_input_box) {
    if (IsWindow(vnx_input_box)) return;
    // Destroyed without us: forget it and its values.
    vnx_input_box = nullptr;
    FreeValues();
  }
  items = box_layout::ClampItemCount(items);
  vnx_input_items = items;
  ForgetControls();
  FreeValues();
  g_sizing_edge = box_layout::kEdgeNone;
  if (vnx_label_width < 1) vnx_label_width = 1;
  if (vnx_edit_width < 1) vnx_edit_width = 1;

  box_layout::Size client = box_layout::InputBoxClientSize(items, vnx_label_width, vnx_edit_width);
  HWND box = CreateBoxWindow(L"vnx_ib", L"InputBox", x, y, client.width, client.height);
  if (!box) {
    vnx_input_items = 0;
    return;
  }
  vnx_input_box = box;

  for (int i = 0; i < items; i++) {
    wchar_t label[16];
    swprintf(label, 16, L"Item %d", i);
    box_layout::Point lp = box_layout::LabelOrigin(i);
    vnx_input_labels[i] =
        CreateWindowExW(0, L"STATIC", label, WS_CHILD | WS_VISIBLE | SS_SIMPLE, lp.x, lp.y, vnx_label_width,
                        box_layout::kControlHeight, box,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstLabelId + i)), vnx_hinstance, nullptr);
    vnx_input_values[i] = new (std::nothrow) char[kValueBytes];
    if (vnx_input_values[i]) strcpy(vnx_input_values[i], "0");
    box_layout::Point ep = box_layout::EditOrigin(i, vnx_label_width);
    vnx_input_edits[i] = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"0", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, ep.x, ep.y,
        vnx_edit_width, box_layout::kControlHeight, box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstEditId + i)), vnx_hinstance, nullptr);
    // What is stored is at most 255 characters; the field takes no more,
    // so the user sees what the application will get.
    SendMessageW(vnx_input_edits[i], EM_SETLIMITTEXT, kValueBytes - 1, 0);
  }
  UpdateWindow(box);
  SetForegroundWindow(box);
  SetFocus(vnx_input_edits[0]);
  RebuildSnapList();
}

void VNX_CloseInputBox() {
  if (!vnx_input_box) return;
  HWND box = vnx_input_box;
  // Destroying the fields may still store a value (focus loss): free after.
  BOOL destroyed = DestroyWindow(box);
  vnx_input_box = nullptr;
  ForgetControls();
  FreeValues();
  if (!destroyed) MessageBoxW(VNXMAINWINDOW, L"DestroyWindow[IB] Error", L"VORNIX Error!", MB_OK | MB_ICONSTOP);
}

void VNX_SetInputBoxTitle(int item, const char* text) {
  if (!vnx_input_box || item < 0 || item >= vnx_input_items || !text) return;
  wchar_t wide[256];
  AnsiToWide(text, wide, 256);
  SetLabelText(item, wide);
}

void VNX_ResizeInputBox(int label_width, int edit_width) {
  if (!vnx_input_box) return;
  vnx_label_width = std::max(1, label_width);
  vnx_edit_width = std::max(1, edit_width);
  box_layout::Size client = box_layout::InputBoxClientSize(vnx_input_items, vnx_label_width, vnx_edit_width);
  SetBoxClientSize(vnx_input_box, client.width, client.height);
  // The same total width sends no WM_SIZE; lay out in any case.
  LayOutInputBox();
}

const char* VNX_GetInputBoxValue(int item) {
  if (item < 0 || item >= 30 || !vnx_input_box || item >= vnx_input_items || !vnx_input_values[item]) return "";
  return vnx_input_values[item];
}

void RenameInputBoxItem(int item) {
  if (!vnx_input_box || item < 0 || item >= vnx_input_items) return;
  char line[512];
  if (!AskNewText(vnx_input_box, vnx_input_labels[item], item, line) || item >= vnx_input_items) return;
  wchar_t wide[256];
  AnsiToWide(line, wide, 256);
  SetLabelText(item, wide);
}

LRESULT CALLBACK InputBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (OnBoxFrameMessage(w, m, lp, vnx_input_box, VNX_CloseInputBox, BuildInputBoxFrameMenu, &result)) return result;
  switch (m) {
    case WM_COMMAND:
      OnCommand(w, wp, lp);
      return 0;
    case WM_ACTIVATE:
      OnActivate(w, wp);
      return 0;
    case WM_SIZING:
      OnSizing(w, wp, reinterpret_cast<RECT*>(lp));
      return TRUE;
    case WM_SIZE:
      OnSize(wp, LOWORD(lp));
      return 0;
    case WM_RBUTTONDOWN:
      g_rename_target = box_layout::ItemUnderY(GET_Y_LPARAM(lp));
      TrackMenuAtCursor(w, BuildInputBoxRenameMenu());
      return 0;
    case WM_LBUTTONDBLCLK:
      RenameInputBoxItem(box_layout::ItemUnderY(GET_Y_LPARAM(lp)));
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}
