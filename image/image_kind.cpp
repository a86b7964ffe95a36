// The image windows as the core sees them: their class, their table, the walk
// over them, and the requests the main thread posts for them.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"

namespace {

void ForEachImageWindow(void (*visit)(HWND window)) {
  for (const ImageRecord& image : vnx_images)
    if (image.in_use) visit(image.window);
}

int ServeImageRequest(int code, RequestMailbox& r) {
  switch (code) {
    case REQ_CREATE_IMAGE:
      return (r.number >= 0 && r.number < 256)
                 ? CreateImage(unsigned(r.number), r.name, r.x, r.y, r.width, r.height, r.bits, r.zoom)
                 : 4;
    case REQ_REDRAW_IMAGE:
      VNX_ShowImage(unsigned(r.number));
      return 0;
    case REQ_LOAD_FILE: {
      // The file is loaded into image r.number by making that image current for the load and then
      // stepping back through the selection history, so the image that was current before the
      // request is current again afterwards.
      VNX_SelectImage(unsigned(r.number));
      const int result = VNX_LoadImage(r.file, 0, 0);
      VNX_PreviousImage();
      return result;
    }
    // Every code that is not one of the three above is served as a bitmap paste, so the kind's
    // request range has to end at REQ_PASTE_BITMAP.
    default:  // REQ_PASTE_BITMAP
      DrawBitmapIntoCurrentImage(r.bitmap);
      return 0;
  }
}

// The core gets from this descriptor the window class to register, the table reset, the walk over
// windows, and the range of request codes to route to ServeImageRequest.
VnxWindowKind MakeImageKind() {
  VnxWindowKind k{};
  k.name = "image";
  k.className = L"vnx_iw";
  k.procedure = ImageWindowProc;
  k.classStyle = CS_OWNDC;
  k.background = HBRUSH(GetStockObject(BLACK_BRUSH));
  k.resetTables = ResetImageTables;
  k.forEachWindow = ForEachImageWindow;
  k.firstRequest = REQ_CREATE_IMAGE;
  k.lastRequest = REQ_PASTE_BITMAP;
  k.serveRequest = ServeImageRequest;
  return k;
}

}  // namespace

void RegisterImageWindows() {
  // The descriptor is static because its address is handed to the core. It is built on the first
  // call only.
  static const VnxWindowKind kind = MakeImageKind();
  VnxRegisterWindowKind(&kind);
}

int RequestCreateImage(int number, const char* name, int width, int height, int bits) {
  return VnxPostRequest(REQ_CREATE_IMAGE, [&](RequestMailbox& r) {
    r.number = number;
    r.name = name;
    r.width = width;
    r.height = height;
    r.bits = bits;
    // A corner of -1 makes CreateImageAt leave the placement to the system, and the zoom starts at
    // 100.
    r.x = r.y = -1;
    r.zoom = 100;
  });
}

int RequestRedrawImage(int number) {
  return VnxPostRequest(REQ_REDRAW_IMAGE, [&](RequestMailbox& r) { r.number = number; });
}

int RequestLoadFile(int number, const char* file) {
  return VnxPostRequest(REQ_LOAD_FILE, [&](RequestMailbox& r) {
    r.number = number;
    r.file = file;
    r.x = r.y = 0;
  });
}

int RequestPasteBitmap(HBITMAP bitmap) {
  return VnxPostRequest(REQ_PASTE_BITMAP, [&](RequestMailbox& r) { r.bitmap = bitmap; });
}
