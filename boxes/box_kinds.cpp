// The input box and the button box as the core sees them: their classes, the
// walk over them, the requests that open them, and the dialog keys (Tab,
// Enter) they take in the worker's message pump.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "boxes/boxes.h"

namespace {

void ForEachInputBox(void (*visit)(HWND window)) {
  if (vnx_input_box) visit(vnx_input_box);
}

void ForEachButtonBox(void (*visit)(HWND window)) {
  if (vnx_button_box) visit(vnx_button_box);
}

bool InputBoxDialogMessage(MSG* message) { return vnx_input_box && IsDialogMessageW(vnx_input_box, message); }

bool ButtonBoxDialogMessage(MSG* message) { return vnx_button_box && IsDialogMessageW(vnx_button_box, message); }

int ServeInputBoxRequest(int, RequestMailbox& r) {
  if (vnx_input_box) VNX_CloseInputBox();
  VNX_OpenInputBox(r.x, r.y, r.number);
  return 0;
}

int ServeButtonBoxRequest(int, RequestMailbox& r) {
  if (vnx_button_box) VNX_CloseButtonBox();
  VNX_OpenButtonBox(r.x, r.y, r.width, r.height);
  return 0;
}

VnxWindowKind MakeBoxKind(const char* name, const wchar_t* class_name, WNDPROC procedure,
                          void (*walk)(void (*)(HWND)), int request, int (*serve)(int, RequestMailbox&),
                          bool (*dialog)(MSG*)) {
  VnxWindowKind k{};
  k.name = name;
  k.className = class_name;
  k.procedure = procedure;
  k.classStyle = CS_OWNDC | CS_DBLCLKS;
  k.background = HBRUSH(COLOR_BTNFACE + 1);
  k.forEachWindow = walk;
  k.firstRequest = k.lastRequest = request;
  k.serveRequest = serve;
  k.dialogMessage = dialog;
  return k;
}

}  // namespace

void RegisterBoxWindows() {
  static const VnxWindowKind input = MakeBoxKind("input box", L"vnx_ib", InputBoxProc, ForEachInputBox,
                                                 REQ_OPEN_INPUT_BOX, ServeInputBoxRequest, InputBoxDialogMessage);
  static const VnxWindowKind buttons = MakeBoxKind("button box", L"vnx_bb", ButtonBoxProc, ForEachButtonBox,
                                                   REQ_OPEN_BUTTON_BOX, ServeButtonBoxRequest, ButtonBoxDialogMessage);
  VnxRegisterWindowKind(&input);
  VnxRegisterWindowKind(&buttons);
}

int RequestOpenInputBox(int items) {
  return VnxPostRequest(REQ_OPEN_INPUT_BOX, [&](RequestMailbox& r) {
    r.number = items;
    r.x = r.y = 0;
  });
}

int RequestOpenButtonBox(int columns, int rows) {
  return VnxPostRequest(REQ_OPEN_BUTTON_BOX, [&](RequestMailbox& r) {
    r.width = columns;
    r.height = rows;
    r.x = r.y = 0;
  });
}
