/*
 * Pixel arithmetic shared by the input box and the button box: where each control sits, how big
 * the client area is, and the mappings back from a click, a key or a resized client width to a
 * button, item or width. The input box uses a row pitch of 28 and 12 pixels of horizontal padding
 * (8 before the field, 4 after it); WidthsForClient undoes InputBoxClientSize with the same 12.
 */
#include "boxes/pure/box_layout.h"

#include <algorithm>

namespace box_layout {

bool ButtonGridValid(int columns, int rows) {
  if (columns < 1 || rows < 1) return false;
  // Either factor above 256 already makes the product too big; checking it
  // first keeps the multiplication in range.
  if (columns > kMaxButtons || rows > kMaxButtons) return false;
  return columns * rows <= kMaxButtons;
}

Point ButtonOrigin(int index, int columns, int button_width, int button_height) {
  int c = index % columns;
  int r = index / columns;
  return {(button_width + kButtonGap) * c + kButtonGap, (button_height + kButtonGap) * r + kButtonGap};
}

Size ButtonBoxClientSize(int columns, int rows, int button_width, int button_height) {
  return {(button_width + kButtonGap) * columns + kButtonGap, (button_height + kButtonGap) * rows + kButtonGap};
}

// Takes the gaps between and around the buttons off the client extent and shares the rest: a
// client of 108 over 2 buttons gives (108 − 12) / 2 = 48.
int ButtonExtentForClient(int client_extent, int count) {
  if (count < 1) return 1;
  return std::max(1, client_extent - (kButtonGap * count + kButtonGap)) / count;
}

// A point in a gap or outside the grid maps to the nearest button: x = 105 with width 98 gives
// column 105 / 102 = 1.
int ButtonUnderPoint(int x, int y, int columns, int rows, int button_width, int button_height) {
  int c = x / (button_width + kButtonGap);
  int r = y / (button_height + kButtonGap);
  c = std::clamp(c, 0, std::max(0, columns - 1));
  r = std::clamp(r, 0, std::max(0, rows - 1));
  return r * columns + c;
}

int ButtonForDigitKey(unsigned virtual_key) {
  if (virtual_key >= 0x30 && virtual_key <= 0x39) return int(virtual_key - 0x30);
  if (virtual_key >= 0x60 && virtual_key <= 0x69) return int(virtual_key - 0x60);
  return -1;
}

int ClampItemCount(int items) { return std::clamp(items, 1, kMaxItems); }

Size InputBoxClientSize(int items, int label_width, int edit_width) {
  return {label_width + edit_width + 12, kItemPitch * items + 2};
}

Point LabelOrigin(int item) { return {4, 7 + kItemPitch * item}; }

Point EditOrigin(int item, int label_width) { return {label_width + 8, 4 + kItemPitch * item}; }

int ItemUnderY(int y) { return y < 0 ? -1 : y / kItemPitch; }

void WidthsForClient(int client_width, int edge, int* label_width, int* edit_width) {
  // Example: a 200-pixel client dragged from the left with fields 70 wide gives labels 200 − 70 −
  // 12 = 118.
  if (edge == kEdgeLeft || edge == kEdgeTopLeft || edge == kEdgeBottomLeft)
    *label_width = std::max(1, client_width - *edit_width - 12);
  else
    *edit_width = std::max(1, client_width - *label_width - 12);
}

}  // namespace box_layout
