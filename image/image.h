// The image table and image windows: creation, display and zoom, files and
// the clipboard, the image menu and its commands. Everything here runs on the
// worker thread, but the requests.
#pragma once

#include "core/platform.h"
#include "image/pure/zoom_fit.h"

#include <cstdint>

struct ImageRecord {
  uint32_t in_use;
  uint32_t bits;          // 32 or 8
  int32_t width;
  int32_t height;
  int32_t view_width;
  int32_t view_height;
  int32_t zoom;           // percent
  int32_t size_limit_mode;
  HWND window;
  HDC memory_dc;
  HDC window_dc;
  HBITMAP bitmap;
  HGDIOBJ previous_bitmap;
  char* title;
};

extern ImageRecord vnx_images[256];
extern uint32_t* vnx_pixels32[256];
extern uint8_t* vnx_pixels8[256];
extern unsigned vnx_current_image;
extern unsigned vnx_image_history[8];

// Start-up: in-use words, current image and history to 0.
void ResetImageTables();

// True when n names an image of the table that is in use (a negative int
// passed here is out of range).
inline bool ImageInUse(unsigned n) { return n < 256 && vnx_images[n].in_use == 1; }
inline bool CurrentImageInUse() { return ImageInUse(vnx_current_image); }
// Asks for a repaint of image n's window; nothing when n is not in use.
inline void InvalidateImageWindow(unsigned n) {
  if (ImageInUse(n)) InvalidateRect(vnx_images[n].window, nullptr, FALSE);
}

// ---- colour tables ----
// A BITMAPINFO with a full 256-entry colour table behind the header.
struct BitmapInfo256 {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};
inline uint32_t ColourWordOf(const RGBQUAD& q) {
  return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}
// The top byte of `colour` is ignored.
inline RGBQUAD QuadOf(uint32_t colour) { return RGBQUAD{BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16), 0}; }
// Entry i is the grey i.
void FillGreyTable(RGBQUAD* colours);
// The 256 entries of image n's colour table as 0x00RRGGBB words (0 where
// there is none).
void ReadImageColourWords(unsigned n, uint32_t* words);

// ---- table and windows ----
int CreateImage(unsigned n, const char* title, int x, int y, int width, int height, int bits, int zoom);
int VNX_CreateImage(unsigned n, const char* title, int x, int y, int width, int height, int zoom);
int VNX_CreateImage8(unsigned n, const char* title, int x, int y, int width, int height, int zoom);
int VNX_DestroyImage(unsigned n);
int VNX_ResizeImage(unsigned n, int width, int height);
int VNX_SelectImage(unsigned n);
int VNX_PreviousImage();
// Every pixel of image n to 0 (black, or colour 0 of an 8-bit image).
void VNX_ClearImage(unsigned n);
int VNX_SetColorTable(const RGBQUAD* colours, int count);
int VNX_GetColorTable(RGBQUAD* colours);
int FindImageByWindow(HWND window);
int SelectImageByWindow(HWND window);
SizeLimits GetImageSizeLimits(int mode);
// 0 with *zoom_out and the client size, or 2 when no zoom fits.
int FitZoom(int width, int height, int zoom, int mode, int* zoom_out, int* view_width, int* view_height);
// Row length in bytes of an 8-bit image of this width.
inline int ImageStride8(int width) { return (width + 3) & ~3; }

// ---- display ----
int VNX_ShowImage(unsigned n);
void UpdateImageTitle(unsigned n);
int GetImageStretchMode(unsigned n);
int SetImageStretchMode(unsigned n, int mode);
int SetImageZoom(unsigned n, int zoom);
// The window text of an image into a 256-byte buffer: "%s(%d%%)", "[8bit]" for
// 8 bits, "*" when `star`. A title too long for it is cut at a character
// boundary so the zoom part always shows.
void FormatImageWindowText(const char* title, int zoom, int bits, int star, char* out);
// Console prompts of the image menu ("&Zoom...", "&Resize..."): ask on text
// window 0, then SetImageZoom / VNX_ResizeImage. 1 when n is not in use or
// the program is quitting; otherwise the result of the call.
int AskImageZoom(unsigned n);
int AskImageResize(unsigned n);

// ---- files and clipboard ----
extern int vnx_jpeg_quality;
extern int vnx_open_filter_index;
extern int vnx_save_filter_index;

int VNX_LoadImage(const char* file, int x, int y);
int VNX_SaveImage(int height, int width, int type, const char* file);
void CopyImageRegion(void* buffer, int x, int y, int width, int height);
int ShowOpenImageDialog(char* file);
int ShowSaveImageDialog(char* file);
HBITMAP GetClipboardBitmap(RGBQUAD* colours, int* count);
void CopyImageToClipboard(unsigned n);
// "Cut": copy, then clear the image and repaint it, but only when the copy
// reached the clipboard. 0 done, 1 nothing changed.
int CutImageToClipboard(unsigned n);
void PasteClipboardIntoImage(int x, unsigned n, int y);
void DrawBitmapIntoCurrentImage(HBITMAP bitmap);
void FindImageEncoder(const wchar_t* mime_type, CLSID* class_id);
// 0 when the name holds (or now holds) the extension; 1 when it cannot take it within 260.
int EnsureExtension(wchar_t* file, const wchar_t* extension);
// The image window's "&Load image file" and "&Save as", and a file dropped on
// it (WM_DROPFILES): the window's image is the one loaded or saved.
void LoadImageByMenu(HWND window);
void SaveImageByMenu(HWND window);
void LoadDroppedFile(HWND window, HDROP drop);

// ---- window procedure and menus ----
enum {
  IDM_IW_DESTROY = 1005,
  IDM_IW_LOAD = 1004,
  IDM_IW_ZOOM50 = 1007,
  IDM_IW_ZOOM100 = 1008,
  IDM_IW_ZOOM200 = 1009,
  IDM_IW_SAVE = 1010,
  IDM_IW_CUT = 1011,
  IDM_IW_COPY = 1012,
  IDM_IW_PASTE = 1013,
  IDM_IW_PASTE_KEY = 1014,
  IDM_IW_CLIPPING = 1019,
  IDM_IW_ZOOM_ASK = 1046,
  IDM_IW_RESIZE = 1047,
};
LRESULT CALLBACK ImageWindowProc(HWND, UINT, WPARAM, LPARAM);
HMENU BuildImageMenu(HWND window);
// Builds the image menu (Ctrl not held) or the tool menu of image n, tracks
// it at the cursor for `window` and destroys it. The choice arrives as
// WM_COMMAND. Nothing opens when n names no image (or no tool menu is given).
void ShowImageContextMenu(HWND window, int n, bool tool_menu);

// What the image window hands to the commands above it (the tool menu and its
// commands, the picking tools); set once at registration, a null one does
// nothing. n is the window's image, or -1; mouse positions are client
// coordinates.
struct ImageWindowHooks {
  HMENU (*buildToolMenu)(unsigned n);
  // Commands other than the image menu's: true when taken.
  bool (*runCommand)(HWND window, int n, int id);
  // Right or middle button: true when the click belongs to a running pick.
  bool (*cancelButton)(int n);
  void (*mouseMove)(int n, int x, int y);
  void (*leftButton)(int n, int x, int y);
  // Where the user places a pasted picture of w x h on image n (its centre):
  // 0 when placed.
  int (*placeRect)(unsigned n, int w, int h, int* x, int* y);
};
extern ImageWindowHooks vnx_image_window_hooks;

// ---- requests: the main thread asks the worker ----
// Each posts one request and waits for its answer (see VnxPostRequest):
// REQ_NOT_SERVED once exit has begun; those without a result answer 0.
int RequestCreateImage(int number, const char* name, int width, int height, int bits);
int RequestRedrawImage(int number);
int RequestLoadFile(int number, const char* file);
// When it is not served the bitmap stays the caller's.
int RequestPasteBitmap(HBITMAP bitmap);

// Registers the image windows' kind with the core.
void RegisterImageWindows();

