// Drawing primitives, the bitmap font and TrueType text, colour readings and
// analysis views, geometric transforms, test patterns and the interactive
// picking tools.
// Everything works on the current image (vnx_current_image).
#pragma once

#include "core/platform.h"
#include "image/image.h"
#include "imgproc/pure/profile_flags.h"

#include <atomic>
#include <cstdint>

// ---- drawing state (library-wide; callers set it before drawing) ----
extern uint32_t vnx_color;   // tools' drawing colour, 0x00RRGGBB
extern uint32_t vnx_tc;      // bitmap-font text colour
extern uint32_t vnx_tttc;    // TrueType text colour
extern int vnx_tx;
extern int vnx_ty;           // baseline: glyph rows vnx_ty-14 .. vnx_ty-1
extern int vnx_tx0;
extern int vnx_lastx;
extern int vnx_lasty;

// Start-up values of the drawing state.
void ResetDrawingState();
// Registers the drawing state with the core (its start-up values; the
// image-text font made before the worker starts and deleted at shutdown) and
// the picking tools' mouse handlers with the image windows.
void RegisterDrawingState();

// ---- pixels ----
void VNX_PutPixel(int x, int y, uint32_t colour);
void PlotPixel(int x, int y, uint32_t colour);
uint32_t VNX_GetPixel(int x, int y);
uint32_t GetPixelOrNone(int x, int y);
void VNX_XorPixel(int x, int y);
void XorPlotPixel(int x, int y);

// ---- lines and shapes ----
void VNX_Line(int x0, int y0, int x1, int y1, uint32_t colour);
void VNX_XorLine(int x0, int y0, int x1, int y1);
void VNX_Box(int x0, int y0, int x1, int y1);
void VNX_FillBox(int x0, int y0, int x1, int y1);
void VNX_XorBox(int x0, int y0, int x1, int y1);
void VNX_XorFillBox(int x0, int y0, int x1, int y1);
void VNX_Circle(int cx, int cy, int r, uint32_t colour);
void VNX_XorCircle(int cx, int cy, int r);
void VNX_FillCircle(int cx, int cy, int r);
void VNX_XorFillCircle(int cx, int cy, int r);
void VNX_Paint(int x, int y);

// ---- bitmap-font text ----
void VNX_PutChar(int c);
void VNX_PutString(const char* s);
void VNX_ImagePrintf(const char* format, ...);

// The colour dialog's answer (0x00BBGGRR) becomes vnx_color, vnx_tttc and vnx_tc.
// The colour dialog's sixteen custom colours, kept between calls (worker thread).
extern COLORREF vnx_custom_colours[16];
void SetDrawingColoursFromDialog(COLORREF chosen);
// "Change": the colour dialog owned by `owner`.
void ChooseDrawingColour(HWND owner);

// ---- colour readings and analysis views (PROFILE_* flags: profile_flags.h) ----
void VNX_RgbToHsv(uint32_t colour, int* h, int* s, int* v);
int VNX_GetHue(uint32_t colour);
int VNX_GetSaturation(uint32_t colour);
int VNX_GetHsvValue(uint32_t colour);
uint32_t VNX_HsvToRgb(int v, int s, int h);
void ReadImageRow(int y, void* buffer, int count);
void PlotProfile(const void* samples, int x0, int count, int flags, uint32_t colour);
void PlotCrCbLine(const uint32_t* samples, int count);
void PlotCrCbArea(int rows, const uint32_t* samples, int columns);

// Image window commands of the colour readings (n: the window's image).
void CommandPixelReading(unsigned n);
void CommandLineView(unsigned n, int command);   // 1016, 1017, 1018, 1021, 1070
void CommandAreaCrCb(unsigned n);

// ---- transforms ----
void FlipImageHorizontal(unsigned n);
void FlipImageVertical(unsigned n);
int RotateImageRight(unsigned n);
int RotateImageLeft(unsigned n);
int ScaleImage(unsigned n, int per_mille);   // 500, 707, 1414, 2000
// "Clipping" after its pick: copies (x0, y0)-(x1, y1) of image n (corners in
// any order) into a new image at the lowest free number, with n's bit depth
// and, for 8 bits, its colour table; shows it. Returns the new number or -1.
int ClipImageRegion(unsigned n, int x0, int y0, int x1, int y1);

// ---- test patterns and inversion ----
void TestPatternRgb();
void TestPatternHsv();
void TestPatternYCrCb();
void TestPatternYuv();
void TestPatternYiq();
void TestPatternGrey();
void InvertImage(unsigned n);

// ---- interactive picking ----
extern std::atomic<int> vnx_pick_image;
extern std::atomic<int> vnx_mouse_x;
extern std::atomic<int> vnx_mouse_y;
extern std::atomic<int> vnx_mouse_moved;
extern std::atomic<int> vnx_click_x;
extern std::atomic<int> vnx_click_y;
extern std::atomic<int> vnx_clicked;
extern std::atomic<int> vnx_pick_cancel;

int VNX_PickPoint(unsigned n, int* x, int* y);
int VNX_PickRow(unsigned n, int* x, int* y);
int VNX_PickColumn(unsigned n, int* x, int* y);
int VNX_PickRect(unsigned n, int* x0, int* y0, int* x1, int* y1);
int VNX_PickLine(unsigned n, int* x0, int* y0, int* x1, int* y1);
int VNX_PickCircle(unsigned n, int* cx, int* cy, int* r);
int VNX_PlaceRect(unsigned n, int w, int h, int* x, int* y);
void EndPicking();
// Hooks for the image window procedure (n: the window's image, or -1). Mouse
// positions are client coordinates; they are recorded in image pixels only
// while a tool picks on image n.
void PickingOnMouseMove(int n, int client_x, int client_y);
void PickingOnLeftButton(int n, int client_x, int client_y);
// Right or middle button: true while a tool runs (the click cancels a pick on
// the picked image's window and does nothing elsewhere; no menu opens).
bool PickingOnCancelButton(int n);
// Keys are ignored on image windows while a tool runs.
bool PickingIgnoresKeys();
// The drawing commands of the image window's tool menu.
enum {
  IDM_IW_DRAW_LINE = 1032,
  IDM_IW_DRAW_LINE_HORZ = 1034,
  IDM_IW_DRAW_LINE_VERT = 1035,
  IDM_IW_DRAW_BOX = 1036,
  IDM_IW_DRAW_BOX_FILL = 1037,
  IDM_IW_DRAW_BOX_FILL_XOR = 1038,
  IDM_IW_DRAW_CIRCLE = 1039,
  IDM_IW_DRAW_CIRCLE_FILL = 1040,
  IDM_IW_DRAW_CIRCLE_FILL_XOR = 1041,
  IDM_IW_DRAW_TEXT = 1042,
  IDM_IW_PAINT = 1043,
  IDM_IW_COLOUR_PICK = 1052,
};
void RunDrawingCommand(unsigned n, int command);

// ---- TrueType text ----
extern HFONT vnx_image_text_font;
// The image-text font of start-up: cell 8 x 16, TrueType only, the Japanese gothic face.
LOGFONTW DefaultImageTextFont();
void VNX_TTPutChar(int code);
void VNX_TTPutString(const char* text);
int VNX_TTFontSize(int width, int height);
// "Draw" after its pick and prompt: the rectangle's height becomes the cell
// height and half its width the character width; the text starts at its left
// edge with the cell bottom on its bottom row.
void TrueTypeDrawAt(int x0, int y0, int x1, int y1, const char* line);
// The image window's "TrueType..." commands.
void TrueTypeDrawCommand(HWND window);
void TrueTypeFontChangeCommand(HWND window);
