// The drawing state as the core sees it: its start-up values, and the
// image-text font, made before the worker starts (the application's set-up
// may draw text at once) and deleted at shutdown. Registration also hands the
// image windows the picking tools' mouse handlers.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "imgproc/imgproc.h"

namespace {

void ResetDrawingTables() {
  for (COLORREF& c : vnx_custom_colours) c = 0;
  ResetDrawingState();
}

void StartDrawing() {
  LOGFONTW lf = DefaultImageTextFont();
  vnx_image_text_font = CreateFontIndirectW(&lf);
  vnx_tttc = 0x00FFFFFF;
  vnx_tx = vnx_ty = vnx_tx0 = 0;
}

void ShutDownDrawing() {
  if (vnx_image_text_font) DeleteObject(vnx_image_text_font);
  vnx_image_text_font = nullptr;
}

VnxWindowKind MakeDrawingKind() {
  VnxWindowKind k{};
  k.name = "drawing";
  k.resetTables = ResetDrawingTables;
  k.start = StartDrawing;
  k.shutdown = ShutDownDrawing;
  return k;
}

}  // namespace

void RegisterDrawingState() {
  static const VnxWindowKind kind = MakeDrawingKind();
  VnxRegisterWindowKind(&kind);
  vnx_image_window_hooks.cancelButton = PickingOnCancelButton;
  vnx_image_window_hooks.mouseMove = PickingOnMouseMove;
  vnx_image_window_hooks.leftButton = PickingOnLeftButton;
  vnx_image_window_hooks.placeRect = VNX_PlaceRect;
}
