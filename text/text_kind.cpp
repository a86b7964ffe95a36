// The text windows as the core sees them: their class, their table, the walk
// over them, the request to open one, and their part in the way out (a
// waiting line input lets go; the logs close once the worker has stopped
// printing).
#include "core/platform.h"
#include "core/vornix_core.h"
#include "text/text_window.h"

TextWindowHooks vnx_text_window_hooks;

namespace {

void ForEachTextWindow(void (*visit)(HWND window)) {
  for (const TextWindowRecord& text : vnx_text_windows)
    if (text.in_use) visit(text.window);
}

int ServeTextRequest(int, RequestMailbox& r) {
  if (r.number >= 0 && r.number < 256) VNX_OpenTextWindow(r.number, r.x, r.y, r.width, r.height);
  return 0;
}

VnxWindowKind MakeTextKind() {
  VnxWindowKind k{};
  k.name = "text";
  k.className = L"vnx_twi";
  k.procedure = TextWindowProc;
  k.classStyle = CS_OWNDC;
  k.background = HBRUSH(GetStockObject(BLACK_BRUSH));
  k.resetTables = ResetTextTables;
  k.forEachWindow = ForEachTextWindow;
  k.firstRequest = k.lastRequest = REQ_OPEN_TEXT_WINDOW;
  k.serveRequest = ServeTextRequest;
  k.exitBegins = WakeLineInput;
  k.workerEnded = VNX_CloseAllLogs;
  return k;
}

}  // namespace

void RegisterTextWindows() {
  static const VnxWindowKind kind = MakeTextKind();
  VnxRegisterWindowKind(&kind);
}

int RequestOpenTextWindow(int number) {
  if (number >= 0 && number < 256 && vnx_text_windows[number].in_use) {
    SetForegroundWindow(vnx_text_windows[number].window);
    return 0;
  }
  return VnxPostRequest(REQ_OPEN_TEXT_WINDOW, [&](RequestMailbox& r) {
    r.number = number;
    r.x = r.y = r.width = r.height = -1;
  });
}
