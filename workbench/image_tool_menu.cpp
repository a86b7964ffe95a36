// The image window's tool menu and its commands: processing, colour readings,
// test patterns, clipping, drawing and TrueType text, all of them in imgproc.
// Runs on the worker thread, inside the image window procedure.
#include "core/platform.h"
#include "workbench/workbench.h"

#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/colour_readings.h"
#include "imgproc/imgproc.h"

#include <cstddef>

namespace {

// Separators sit at positions 1, 4 and 7, so positions run 0 to 11 without gaps. The four size
// items come in the same order as the kPerMille table in RunImageToolCommand.
HMENU BuildProcessMenu() {
  HMENU m = CreatePopupMenu();
  InsertMenuText(m, 0, 0, IDM_IW_INVERT, "Invert");
  InsertMenuSeparator(m, 1);
  InsertMenuText(m, 2, 0, IDM_IW_ROTATE_RIGHT, "R. Rotate");
  InsertMenuText(m, 3, 0, IDM_IW_ROTATE_LEFT, "L. Rotate");
  InsertMenuSeparator(m, 4);
  InsertMenuText(m, 5, 0, IDM_IW_FLIP_HORZ, "Horz. Flip");
  InsertMenuText(m, 6, 0, IDM_IW_FLIP_VERT, "Vert. Flip");
  InsertMenuSeparator(m, 7);
  InsertMenuText(m, 8, 0, IDM_IW_SIZE_50, "Size 50.0%");
  InsertMenuText(m, 9, 0, IDM_IW_SIZE_70, "Size 70.7%");
  InsertMenuText(m, 10, 0, IDM_IW_SIZE_141, "Size 141.4%");
  InsertMenuText(m, 11, 0, IDM_IW_SIZE_200, "Size 200.0%");
  return m;
}

// The readings that suit the image: colour words offer every colour space,
// 8-bit indices only the pixel and the luminance line.
HMENU BuildInformationMenu(bool eight_bit) {
  HMENU m = CreatePopupMenu();
  InsertMenuText(m, 0, 0, IDM_IW_PIXEL, "Pixel");
  // For an 8-bit image the menu stops after two items. Line(Lumi) takes position 1, which the
  // colour menu gives to Line(RGB).
  if (eight_bit) {
    InsertMenuText(m, 1, 0, IDM_IW_LINE_LUMI, "Line(Lumi)");
    return m;
  }
  InsertMenuText(m, 1, 0, IDM_IW_LINE_RGB, "Line(RGB)");
  InsertMenuText(m, 2, 0, IDM_IW_LINE_HSV, "Line(HSV)");
  InsertMenuText(m, 3, 0, IDM_IW_LINE_YCRCB, "Line(YCrCb)");
  InsertMenuText(m, 4, 0, IDM_IW_LINE_CRCB, "Line(CrCb)");
  InsertMenuSeparator(m, 5);
  InsertMenuText(m, 6, 0, IDM_IW_AREA_CRCB, "Area(CrCb)");
  return m;
}

// Each of these items is run through SelectAndRun in RunImageToolCommand.
HMENU BuildTestPatternMenu() {
  HMENU m = CreatePopupMenu();
  InsertMenuText(m, 0, 0, IDM_IW_TEST_RGB, "RGB");
  InsertMenuText(m, 1, 0, IDM_IW_TEST_HSV, "HSV");
  InsertMenuText(m, 2, 0, IDM_IW_TEST_YCRCB, "YCrCb");
  InsertMenuText(m, 3, 0, IDM_IW_TEST_YUV, "Yuv");
  InsertMenuText(m, 4, 0, IDM_IW_TEST_YIQ, "YIQ");
  InsertMenuText(m, 5, 0, IDM_IW_TEST_GREY, "Grey");
  return m;
}

// A submenu of plain items with consecutive positions.
struct Item {
  int id;
  const char* text;
};
// N is deduced from the array, so the item count cannot drift from the table. Positions run 0 to
// N-1 in table order.
template <size_t N>
HMENU BuildPlainMenu(const Item (&items)[N]) {
  HMENU m = CreatePopupMenu();
  for (size_t i = 0; i < N; i++) InsertMenuText(m, int(i), 0, items[i].id, items[i].text);
  return m;
}

void CommandClipping(unsigned n) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Any nonzero result from VNX_PickRect leaves the image untouched. ClipImageRegion only ever
  // sees a rectangle that was picked.
  if (VNX_PickRect(n, &x0, &y0, &x1, &y1) != 0) return;
  ClipImageRegion(n, x0, y0, x1, y1);
}

// Commands marked "select" make the window's image current first; the others
// work on it by number. Either way it is current afterwards as a rule.
void SelectAndRun(HWND window, void (*pattern)()) {
  // The pattern functions take no image number, so they draw on whatever image is current.
  // Selecting first makes that this window's image. A negative result means no image is selected
  // for the window, and nothing is drawn.
  if (SelectImageByWindow(window) < 0) return;
  pattern();
  // This redraws the image that was just selected, which is the one the pattern drew on.
  InvalidateImageWindow(vnx_current_image);
}

// Colour Pick sits in the Color submenu yet is listed here. It therefore goes to RunDrawingCommand
// with the drawing tools, not through the image dispatch below.
bool IsDrawingCommand(int id) {
  switch (id) {
    case IDM_IW_DRAW_LINE:
    case IDM_IW_DRAW_LINE_HORZ:
    case IDM_IW_DRAW_LINE_VERT:
    case IDM_IW_DRAW_BOX:
    case IDM_IW_DRAW_BOX_FILL:
    case IDM_IW_DRAW_BOX_FILL_XOR:
    case IDM_IW_DRAW_CIRCLE:
    case IDM_IW_DRAW_CIRCLE_FILL:
    case IDM_IW_DRAW_CIRCLE_FILL_XOR:
    case IDM_IW_DRAW_TEXT:
    case IDM_IW_PAINT:
    case IDM_IW_COLOUR_PICK:
      return true;
    default:
      return false;
  }
}

}  // namespace

HMENU BuildImageToolMenu(unsigned n) {
  // An image number that is not in use counts as not 8-bit, so it gets the full colour-space
  // Information menu.
  const bool eight_bit = ImageInUse(n) && vnx_images[n].bits == 8;
  // The item tables are static: they are built once and shared by every menu this builds.
  static const Item kColour[] = {{IDM_IW_COLOUR_CHANGE, "Change"}, {IDM_IW_COLOUR_PICK, "Pick"}};
  static const Item kLine[] = {
      {IDM_IW_DRAW_LINE, "Normal"}, {IDM_IW_DRAW_LINE_HORZ, "Horz."}, {IDM_IW_DRAW_LINE_VERT, "Vert."}};
  static const Item kBox[] = {
      {IDM_IW_DRAW_BOX, "Normal"}, {IDM_IW_DRAW_BOX_FILL, "Fill"}, {IDM_IW_DRAW_BOX_FILL_XOR, "Fill XOR"}};
  static const Item kCircle[] = {{IDM_IW_DRAW_CIRCLE, "Normal"},
                                 {IDM_IW_DRAW_CIRCLE_FILL, "Fill"},
                                 {IDM_IW_DRAW_CIRCLE_FILL_XOR, "Fill XOR"}};
  static const Item kTrueType[] = {{IDM_IW_TT_DRAW, "Draw"}, {IDM_IW_TT_FONT, "Font Change"}};
  // Top-level positions run 0 to 14, with separators at 1, 3, 5 and 7 between the groups.
  HMENU m = CreatePopupMenu();
  InsertSubMenu(m, 0, "Process...", BuildProcessMenu());
  InsertMenuSeparator(m, 1);
  InsertSubMenu(m, 2, "Information...", BuildInformationMenu(eight_bit));
  InsertMenuSeparator(m, 3);
  InsertSubMenu(m, 4, "Test Pattern...", BuildTestPatternMenu());
  InsertMenuSeparator(m, 5);
  InsertMenuText(m, 6, 0, IDM_IW_CLIPPING, "Clipping\tCtrl+R");
  InsertMenuSeparator(m, 7);
  InsertSubMenu(m, 8, "Color...", BuildPlainMenu(kColour));
  InsertSubMenu(m, 9, "Draw Line...", BuildPlainMenu(kLine));
  InsertSubMenu(m, 10, "Draw Box...", BuildPlainMenu(kBox));
  InsertSubMenu(m, 11, "Draw Circle...", BuildPlainMenu(kCircle));
  InsertSubMenu(m, 12, "TrueType...", BuildPlainMenu(kTrueType));
  InsertMenuText(m, 13, 0, IDM_IW_DRAW_TEXT, "Draw Text");
  InsertMenuText(m, 14, 0, IDM_IW_PAINT, "Paint");
  return m;
}

bool RunImageToolCommand(HWND window, int n, int id) {
  if (IsDrawingCommand(id)) {
    // A drawing command is reported handled even when n is negative and nothing runs. This way no
    // other handler takes it up.
    if (n >= 0) RunDrawingCommand(unsigned(n), id);
    return true;
  }
  // Dialogs that need no image.
  if (id == IDM_IW_COLOUR_CHANGE) {
    ChooseDrawingColour(window);
    return true;
  }
  if (id == IDM_IW_TT_FONT) {
    TrueTypeFontChangeCommand(window);
    return true;
  }
  // For any other command, an image that is not in use returns false. The caller can then deal
  // with the id itself.
  if (!ImageInUse(n)) return false;
  const unsigned image = unsigned(n);
  switch (id) {
    case IDM_IW_INVERT:
      InvertImage(image);  // invalidates
      return true;
    case IDM_IW_FLIP_HORZ:
      FlipImageHorizontal(image);
      return true;
    case IDM_IW_FLIP_VERT:
      FlipImageVertical(image);
      return true;
    case IDM_IW_ROTATE_RIGHT:
    case IDM_IW_ROTATE_LEFT:
      // A failed selection still returns true. The command counts as handled, and the image is not
      // rotated.
      if (SelectImageByWindow(window) < 0) return true;
      if (id == IDM_IW_ROTATE_RIGHT) {
        RotateImageRight(image);
      } else {
        RotateImageLeft(image);
      }
      return true;
    case IDM_IW_SIZE_50:
    case IDM_IW_SIZE_70:
    case IDM_IW_SIZE_141:
    case IDM_IW_SIZE_200: {
      static const int kPerMille[] = {500, 707, 1414, 2000};
      if (SelectImageByWindow(window) < 0) return true;
      // The index is the id's offset from IDM_IW_SIZE_50, so the four size ids must be consecutive
      // and in this order. For example, IDM_IW_SIZE_141 is offset 2, which gives 1414 per mille,
      // or 141.4%.
      ScaleImage(image, kPerMille[id - IDM_IW_SIZE_50]);
      return true;
    }
    case IDM_IW_PIXEL:
      CommandPixelReading(image);
      return true;
    case IDM_IW_LINE_RGB:
    case IDM_IW_LINE_HSV:
    case IDM_IW_LINE_YCRCB:
    case IDM_IW_LINE_CRCB:
    case IDM_IW_LINE_LUMI:
      // The id itself selects the colour space of the line view. This includes the Lumi case
      // offered for 8-bit images.
      CommandLineView(image, id);
      return true;
    case IDM_IW_AREA_CRCB:
      CommandAreaCrCb(image);
      return true;
    case IDM_IW_TEST_RGB:
      SelectAndRun(window, TestPatternRgb);
      return true;
    case IDM_IW_TEST_HSV:
      SelectAndRun(window, TestPatternHsv);
      return true;
    case IDM_IW_TEST_YCRCB:
      SelectAndRun(window, TestPatternYCrCb);
      return true;
    case IDM_IW_TEST_YUV:
      SelectAndRun(window, TestPatternYuv);
      return true;
    case IDM_IW_TEST_YIQ:
      SelectAndRun(window, TestPatternYiq);
      return true;
    case IDM_IW_TEST_GREY:
      SelectAndRun(window, TestPatternGrey);
      return true;
    case IDM_IW_CLIPPING:
      CommandClipping(image);
      return true;
    case IDM_IW_TT_DRAW:
      TrueTypeDrawCommand(window);
      return true;
    // Ids that are not tool commands return false, so the window procedure can handle them
    // elsewhere.
    default:
      return false;
  }
}

