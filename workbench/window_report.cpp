// The window report: every library window with its place and size, printed
// in colour into a text window, and the source that recreates the layout put
// on the clipboard.
#include "core/platform.h"
#include "workbench/workbench.h"

#include "boxes/boxes.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "text/pure/layout_source.h"
#include "text/text_window.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// Text colours for VNX_PushTextColours; every call here passes 0 as the background except the
// clipboard notice, which uses kNavy.
const int kWhite = 0xFFFFFF;
const int kYellow = 0xFFFF00;
const int kGreen = 0x00FF00;
const int kLightBlue = 0x0080FF;
const int kMagenta = 0xFF00FF;
const int kNavy = 0x000080;

void PrintColoured(int text, int background, const char* format, ...) __attribute__((format(gnu_printf, 3, 4)));
// Pushes the colours, prints, then pops, so the colour pushed before the call comes back
// afterwards. The format attribute has the compiler check the arguments, from the fourth on,
// against the format string.
void PrintColoured(int text, int background, const char* format, ...) {
  VNX_PushTextColours(text, background);
  va_list args;
  va_start(args, format);
  PrintFormatted(format, args);
  va_end(args);
  VNX_PopTextColours();
}

// A window's top-left corner relative to the work area's.
POINT PlaceOf(HWND window, const RECT& work) {
  // Zeroed so that a failed GetWindowRect still gives a defined result. Example: a window at
  // screen (300,200) with the work area starting at (0,40) gives (300,160).
  RECT r{};
  GetWindowRect(window, &r);
  return POINT{r.left - work.left, r.top - work.top};
}

// A control's text as ANSI, at most 255 characters.
void AnsiTextOf(HWND control, char* out) {
  wchar_t wide[256];
  // GetWindowTextW returns 0 both for empty text and on failure, so the buffer is cleared to hand
  // WideToAnsi a terminated string.
  if (!GetWindowTextW(control, wide, 256)) wide[0] = 0;
  WideToAnsi(wide, out, 256);
}

void ReportImages(const RECT& work, LayoutSource& source) {
  bool any = false;
  // The section header and the source section are written only when at least one image record is
  // in use.
  for (const ImageRecord& r : vnx_images) any = any || r.in_use;
  if (!any) return;
  PrintColoured(kGreen, 0, "[Image Window]\n");
  source.Section("Image Window");
  for (int n = 0; n < 256; n++) {
    const ImageRecord& r = vnx_images[n];
    if (!r.in_use) continue;
    POINT at = PlaceOf(r.window, work);
    // A null title becomes "" for both the printed line and the source.
    const char* title = r.title ? r.title : "";
    VNX_Printf(" %d ", n);
    // The bit depth and size-limit mode are printed in their own colours before the title.
    // CreateImage takes them at the end of its argument list.
    PrintColoured(kLightBlue, 0, "%d ", int(r.bits));
    PrintColoured(kMagenta, 0, "%d ", int(r.size_limit_mode));
    VNX_Printf(" '%s' X:%d Y:%d W:%d H:%d ZM:%d%%\n", title, int(at.x), int(at.y), int(r.width), int(r.height),
               int(r.zoom));
    source.CreateImage(n, title, int(at.x), int(at.y), int(r.width), int(r.height), int(r.zoom), int(r.bits),
                       int(r.size_limit_mode));
  }
}

void ReportTextWindows(const RECT& work, LayoutSource& source) {
  // Unlike the image section, this header is always written, even if no record is in use.
  PrintColoured(kGreen, 0, "[Text Window]\n");
  source.Section("Text Window");
  for (int n = 0; n < 256; n++) {
    const TextWindowRecord& r = vnx_text_windows[n];
    if (!r.in_use) continue;
    POINT at = PlaceOf(r.window, work);
    VNX_Printf(" %d X:%d Y:%d W:%d H:%d\n", n, int(at.x), int(at.y), r.width, r.height);
    source.OpenTextWindow(n, int(at.x), int(at.y), r.width, r.height);
  }
}

void ReportInputBox(const RECT& work, LayoutSource& source) {
  // A null handle means no input box is open, so the section is left out entirely.
  if (!vnx_input_box) return;
  PrintColoured(kGreen, 0, "[Input Box]\n");
  source.Section("Input Box");
  POINT at = PlaceOf(vnx_input_box, work);
  VNX_Printf(" X:%d Y:%d ITEM:%d ", int(at.x), int(at.y), vnx_input_items);
  source.OpenInputBox(int(at.x), int(at.y), vnx_input_items);
  // The printed line is split around each source call, so the printout and the source stay in the
  // same order.
  VNX_Printf("ISIZE:%d ESIZE:%d\n", vnx_label_width, vnx_edit_width);
  source.ResizeInputBox(vnx_label_width, vnx_edit_width);
  // Labels go only into the source, not into the printout, and at most 30 are read whatever
  // vnx_input_items says.
  for (int i = 0; i < vnx_input_items && i < 30; i++) {
    char label[256];
    AnsiTextOf(vnx_input_labels[i], label);
    source.SetInputBoxTitle(i, label);
  }
}

void ReportButtonBox(const RECT& work, LayoutSource& source) {
  if (!vnx_button_box) return;
  PrintColoured(kGreen, 0, "[Button Box]\n");
  source.Section("Button Box");
  POINT at = PlaceOf(vnx_button_box, work);
  VNX_Printf(" X:%d Y:%d NX:%d NY:%d ", int(at.x), int(at.y), vnx_button_columns, vnx_button_rows);
  source.OpenButtonBox(int(at.x), int(at.y), vnx_button_columns, vnx_button_rows);
  RECT client{};
  // A client rectangle starts at (0,0), so right and bottom are the client width and height.
  GetClientRect(vnx_button_box, &client);
  VNX_Printf("SIZE:%dx%d\n", int(client.right), int(client.bottom));
  source.ResizeButtonBox(int(client.right), int(client.bottom));
  for (int i = 0; i < vnx_button_count && i < 256; i++) {
    char caption[256];
    AnsiTextOf(vnx_button_windows[i], caption);
    source.SetButtonBoxTitle(i, caption);
  }
}

void ReportMainWindow(LayoutSource& source) {
  source.Section("Main Window");
  RECT r{};
  // Uses screen coordinates, not work-area ones. The place is printed and recorded only when the
  // window has moved from vnx_main_x and vnx_main_rest_y. The section and SetForegroundMain are
  // always written.
  if (VNXMAINWINDOW && GetWindowRect(VNXMAINWINDOW, &r) && (r.left != vnx_main_x || r.top != vnx_main_rest_y)) {
    source.PlaceMain(int(r.left), int(r.top));
    PrintColoured(kGreen, 0, "[Main Window]\n");
    VNX_Printf(" X:%d Y:%d\n", int(r.left), int(r.top));
  }
  source.SetForegroundMain();
}

// Plain ANSI text on the clipboard; false when the clipboard is busy.
bool PutSourceOnClipboard(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  // The extra zeroed byte terminates the text, since memcpy copies only text.size() bytes.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  char* bytes = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr;
  if (!bytes) {
    if (memory) GlobalFree(memory);
    CloseClipboard();
    MessageBoxW(nullptr, L"GlobalAlloc() failed. (ID_INFO)", L"Pause", MB_OK);
    return false;
  }
  memcpy(bytes, text.data(), text.size());
  GlobalUnlock(memory);
  bool placed = SetClipboardData(CF_TEXT, memory) != nullptr;
  // Once SetClipboardData succeeds, the clipboard owns the memory. It is freed here only on
  // failure.
  if (!placed) GlobalFree(memory);
  CloseClipboard();
  return placed;
}

}  // namespace

void PrintWindowReport(int number) {
  // A non-zero result ends the report before anything is printed or copied.
  if (VNX_SelectTextWindow(number) != 0) return;
  // The console's handle is used as the clipboard owner.
  HWND console = vnx_text_windows[number].window;
  RECT work;
  // The work area's corner is the origin for every place in the report except the main window's.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  LayoutSource source;
  // This outer white is what each PrintColoured pops back to. It is balanced by the pop at the
  // end.
  VNX_PushTextColours(kWhite, 0);
  PrintColoured(kYellow, 0, "******* Window information *******\n");
  ReportImages(work, source);
  ReportTextWindows(work, source);
  ReportInputBox(work, source);
  ReportButtonBox(work, source);
  ReportMainWindow(source);
  PrintColoured(kYellow, 0, "**********************************\n");
  if (PutSourceOnClipboard(console, source.text()))
    PrintColoured(kYellow, kNavy, "クリップボードにレイアウト作成ソースリストを保存しました．\n");
  VNX_PopTextColours();
}
