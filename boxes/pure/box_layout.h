// Layout arithmetic of the input box and the button box: where each control
// sits, how big the client area is, and what a click or a resize means.
// No windows.h here, so it is tested natively.
#pragma once

namespace box_layout {

// ---- button box: a grid of equal buttons with a 4-pixel gap and margin ----
constexpr int kButtonGap = 4;
constexpr int kMaxButtons = 256;

struct Point {
  int x, y;
};
struct Size {
  int width, height;
};

// True for a grid the box can hold: at least 1 × 1 and at most 256 buttons.
// Safe for any ints (no overflow on huge counts).
bool ButtonGridValid(int columns, int rows);
// Client position of button `index` (row-major).
Point ButtonOrigin(int index, int columns, int button_width, int button_height);
Size ButtonBoxClientSize(int columns, int rows, int button_width, int button_height);
// Button extent along one axis for a client extent spread over `count` buttons:
// max(1, client − (4·count + 4)) / count.
int ButtonExtentForClient(int client_extent, int count);
// The button nearest a client point: column and row clamped into the grid.
int ButtonUnderPoint(int x, int y, int columns, int rows, int button_width, int button_height);
// Digit keys count as presses of buttons 0 to 9: the button for a virtual key,
// or −1. Main keyboard '0'..'9' (0x30..0x39) and keypad VK_NUMPAD0..9 (0x60..0x69).
int ButtonForDigitKey(unsigned virtual_key);

// ---- input box: one row of label + edit field per item, 28 pixels apart ----
constexpr int kItemPitch = 28;
constexpr int kMaxItems = 30;
constexpr int kControlHeight = 24;

int ClampItemCount(int items);   // to 1..30
Size InputBoxClientSize(int items, int label_width, int edit_width);
Point LabelOrigin(int item);
Point EditOrigin(int item, int label_width);
// The item row under a client y (y / 28); −1 above the box.
int ItemUnderY(int y);

// Which width a horizontal resize changes. Dragging a left-hand edge (left,
// top-left, bottom-left) moves the labels' share; any other edge the fields'.
enum SizingEdge { kEdgeNone = 0, kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 3, kEdgeTopLeft = 4,
                  kEdgeTopRight = 5, kEdgeBottom = 6, kEdgeBottomLeft = 7, kEdgeBottomRight = 8 };
// New (label width, edit width) for a client width after a resize from `edge`;
// the width not being dragged is kept, the other is at least 1.
void WidthsForClient(int client_width, int edge, int* label_width, int* edit_width);

}  // namespace box_layout
