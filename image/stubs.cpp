// Placeholders for image functions not written yet. Remove each one as its
// real implementation lands; delete this file when it is empty.
#include "core/platform.h"
#include "image/image.h"

ImageRecord vnx_images[256];
uint32_t* vnx_pixels32[256];
uint8_t* vnx_pixels8[256];
unsigned vnx_current_image = 0;
unsigned vnx_image_history[8];
void ResetImageTables() {
  for (auto& r : vnx_images) r.in_use = 0;
  vnx_current_image = 0;
  for (auto& h : vnx_image_history) h = 0;
}
int CreateImage(unsigned, const char*, int, int, int, int, int, int) { return 3; }
int VNX_CreateImage(unsigned, const char*, int, int, int, int, int) { return 3; }
int VNX_CreateImage8(unsigned, const char*, int, int, int, int, int) { return 3; }
int VNX_DestroyImage(unsigned) { return 1; }
int VNX_ResizeImage(unsigned, int, int) { return 1; }
int VNX_SelectImage(unsigned) { return 1; }
int VNX_PreviousImage() { return 1; }
int VNX_SetColorTable(const RGBQUAD*, int) { return 1; }
int VNX_GetColorTable(RGBQUAD*) { return 1; }
int FindImageByWindow(HWND) { return -1; }
int SelectImageByWindow(HWND) { return -1; }
SizeLimits GetImageSizeLimits(int) { return SizeLimits{1, 1, 1, 1}; }
int FitZoom(int, int, int, int, int*, int*, int*) { return 2; }
int VNX_ShowImage(unsigned) { return 1; }
void UpdateImageTitle(unsigned) {}
int GetImageStretchMode(unsigned) { return 0; }
int SetImageStretchMode(unsigned, int) { return 1; }
int SetImageZoom(unsigned, int) { return 1; }
COLORREF vnx_custom_colours[16];
LRESULT CALLBACK ImageWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
HMENU BuildImageMenu(HWND) { return CreatePopupMenu(); }
HMENU BuildImageToolMenu(unsigned) { return CreatePopupMenu(); }
