// Placeholders for image-processing functions not written yet. Remove each one
// as its real implementation lands; delete this file when it is empty.
#include "core/platform.h"
#include "imgproc/imgproc.h"

// vnx_color and vnx_tttc start as white in the 0x00RRGGBB layout, and vnx_tc starts as 0.
uint32_t vnx_color = 0x00FFFFFF;
uint32_t vnx_tc = 0;
uint32_t vnx_tttc = 0x00FFFFFF;
int vnx_tx = 0, vnx_ty = 0, vnx_tx0 = 0, vnx_lastx = 0, vnx_lasty = 0;
// Zeroes vnx_tx, vnx_ty and vnx_tx0 and sets vnx_tttc back to white. vnx_color, vnx_tc, vnx_lastx
// and vnx_lasty keep their values.
void ResetDrawingState() { vnx_tx = vnx_ty = vnx_tx0 = 0; vnx_tttc = 0x00FFFFFF; }
// The pixel, line, box, circle, paint and text calls from here on do nothing.
void VNX_PutPixel(int, int, uint32_t) {}
void PlotPixel(int, int, uint32_t) {}
uint32_t VNX_GetPixel(int, int) { return 0; }
// Unlike VNX_GetPixel, which returns 0, this returns 0xFFFFFFFF, which matches no 0x00RRGGBB
// colour word.
uint32_t GetPixelOrNone(int, int) { return 0xFFFFFFFF; }
void VNX_XorPixel(int, int) {}
void XorPlotPixel(int, int) {}
void VNX_ClearImage(unsigned) {}
void VNX_Line(int, int, int, int, uint32_t) {}
void VNX_XorLine(int, int, int, int) {}
void VNX_Box(int, int, int, int) {}
void VNX_FillBox(int, int, int, int) {}
void VNX_XorBox(int, int, int, int) {}
void VNX_XorFillBox(int, int, int, int) {}
void VNX_Circle(int, int, int, uint32_t) {}
void VNX_XorCircle(int, int, int) {}
void VNX_FillCircle(int, int, int) {}
void VNX_XorFillCircle(int, int, int) {}
void VNX_Paint(int, int) {}
void VNX_PutChar(int) {}
void VNX_PutString(const char*) {}
void VNX_ImagePrintf(const char*, ...) {}
// Both colour-choice calls ignore their argument and change no drawing colour.
void SetDrawingColoursFromDialog(COLORREF) {}
void ChooseDrawingColour(HWND) {}
